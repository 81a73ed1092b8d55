// The card's chip, per sample (Google Benchmark): stock Nuked OPL3 (both
// banks every sample) against the card's OPL2 path on one, two and three
// threads, all nine voices sounding (half sines; on one thread also sines)
// and a register write every 100 samples, made in blocks of 512 samples as
// the card's OPL thread hands them over.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/opl/nuked_opl2.h"
#include "pc/opl_chip.h"

namespace {

constexpr size_t kBlock = 512;

// Nine additive voices at full level, sustained, of the `waveform` (E0h:
// 0 the sine most instruments use, 1 the half sine); then, one write every
// 100 samples, a voice retuned.
std::vector<pc::OplChip::Write> voices_and_one_write_every(uint64_t gap, uint64_t samples, uint8_t waveform = 1) {
    const uint8_t slot_offsets[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    std::vector<pc::OplChip::Write> writes;
    for (uint8_t c = 0; c < 9; ++c) {
        for (uint8_t op : {uint8_t(0), uint8_t(3)})
            for (auto [base, value] :
                 {std::pair{0x20, 0x21}, {0x40, 0x10}, {0x60, 0xF4}, {0x80, 0x4F}, {0xE0, waveform}})
                writes.push_back({0, uint8_t(base + slot_offsets[c] + op), uint8_t(value)});
        writes.push_back({0, uint8_t(0xC0 + c), uint8_t(0x01 | c << 1)});
        writes.push_back({0, uint8_t(0xA0 + c), uint8_t(0x40 + 9 * c)});
        writes.push_back({0, uint8_t(0xB0 + c), 0x31});
    }
    uint8_t n = 0;
    for (uint64_t at = gap; at < samples; at += gap, ++n)
        writes.push_back({at, uint8_t(0xA0 + n % 9), uint8_t(0x40 + n * 7)});
    return writes;
}

constexpr uint64_t kSamples = 512 * 200;  // about 2 s of sound

void BM_StockNuked(benchmark::State& state) {
    const auto writes = voices_and_one_write_every(100, kSamples);
    std::vector<int16_t> out(2 * kSamples);
    for (auto _ : state) {
        opl2_chip* chip = opl2_new();
        uint64_t made = 0;
        for (const auto& w : writes) {
            if (w.sample > made) opl2_stock_generate(chip, out.data() + 2 * made, size_t(w.sample - made));
            made = std::max(made, w.sample);
            opl2_write(chip, w.reg, w.value);
        }
        opl2_stock_generate(chip, out.data() + 2 * made, size_t(kSamples - made));
        benchmark::DoNotOptimize(out.data());
        opl2_free(chip);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}
BENCHMARK(BM_StockNuked)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CardChip(benchmark::State& state) {
    const auto writes = voices_and_one_write_every(100, kSamples, uint8_t(state.range(1)));
    std::vector<int16_t> out(2 * kSamples);
    for (auto _ : state) {
        std::unique_ptr<pc::OplChip> chip = pc::make_opl_chip(unsigned(state.range(0)));
        size_t next = 0;
        for (uint64_t first = 0; first < kSamples; first += kBlock) {
            const size_t begin = next;
            while (next < writes.size() && writes[next].sample < first + kBlock) ++next;
            chip->make(writes.data() + begin, next - begin, first, kBlock, out.data() + 2 * first);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}
BENCHMARK(BM_CardChip)
    ->ArgNames({"threads", "waveform"})
    ->ArgsProduct({{1, 2, 3}, {1}})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
