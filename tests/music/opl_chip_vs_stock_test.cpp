// The card's chip against stock Nuked OPL3, sample for sample: the register
// streams of the built-in module and of the fuzz corpus's modules (as the
// program's music kit writes them to the card, tick by tick) and random streams over every register
// the card passes to the chip, cut into blocks of every length, with the
// channels on one, two and three threads.
//
// Stock is Nuked's own stream function, both banks of the OPL3 each sample:
// from the same source as the card's chip, or, when the card uses the
// system's AdPlug library, that library's emulator driven directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/module_seeds.h"
#include "kit_runner.h"
#include "pc/clock.h"
#include "pc/opl_chip.h"

#ifdef RETRACE_SYSTEM_OPL
#include <adplug/nemuopl.h>
#else
#include "pc/opl/nuked_opl2.h"
#endif

namespace music_test {
namespace {

using Stream = std::vector<pc::OplChip::Write>;

#ifdef RETRACE_SYSTEM_OPL
class Stock {
public:
    Stock() : chip_(int(pc::kOplSampleHz)) { chip_.init(); }
    void write(uint8_t reg, uint8_t value) { chip_.write(reg, value); }
    void generate(int16_t* out, size_t frames) { chip_.update(out, int(frames)); }

private:
    CNemuopl chip_;
};
#else
class Stock {
public:
    Stock() : chip_(opl2_new()) {}
    ~Stock() { opl2_free(chip_); }
    void write(uint8_t reg, uint8_t value) { opl2_write(chip_, reg, value); }
    void generate(int16_t* out, size_t frames) { opl2_stock_generate(chip_, out, frames); }

private:
    opl2_chip* chip_;
};
#endif

std::vector<int16_t> stock(const Stream& stream, uint64_t samples) {
    Stock chip;
    std::vector<int16_t> out(2 * samples);
    uint64_t made = 0;
    auto run = [&](uint64_t until) {
        if (until > made) chip.generate(out.data() + 2 * made, size_t(until - made));
        made = std::max(made, until);
    };
    for (const auto& w : stream) {
        run(w.sample);
        chip.write(w.reg, w.value);
    }
    run(samples);
    return out;
}

// Through the card's chip in blocks of random length (some of no samples,
// only writes), as the card's OPL thread hands them over.
std::vector<int16_t> card_chip(const Stream& stream, uint64_t samples, unsigned threads, uint32_t seed) {
    std::unique_ptr<pc::OplChip> chip = pc::make_opl_chip(threads);
    std::mt19937 rng(seed);
    std::vector<int16_t> out(2 * samples);
    size_t next = 0;
    for (uint64_t first = 0; first < samples || next < stream.size();) {
        const uint64_t lengths[] = {0, 1, 2, 37, 512, 4000};
        const uint64_t frames = std::min(lengths[rng() % 6], samples - first);
        const size_t begin = next;
        while (next < stream.size() && stream[next].sample <= first + frames) ++next;
        chip->make(stream.data() + begin, next - begin, first, size_t(frames), out.data() + 2 * first);
        first += frames;
    }
    return out;
}

// The chip's registers as the card passes them on (it keeps the timers,
// 02h-04h, to itself).
bool reaches_chip(uint8_t reg) { return reg < 0x02 || reg > 0x04; }

// A module's writes as the kit makes them (its detection of the card
// included), a tick every 2,731 samples (18.2 Hz) and the writes of a tick 0
// to 2 samples apart.
Stream module_stream(const std::vector<uint8_t>& module, int ticks, uint64_t* samples) {
    KitRun kit(true, module);
    std::mt19937 rng(uint32_t(module.size()));
    Stream stream;
    auto add = [&](const Writes& writes, uint64_t at) {
        for (const Write& w : writes) {
            if (reaches_chip(w.reg)) stream.push_back({at, w.reg, w.value});
            at += rng() % 3;
        }
    };
    kit.detect();
    add(kit.start(), 0);
    for (int t = 0; t < ticks; ++t) add(kit.tick(), 2'731 * uint64_t(t + 1));
    add(kit.stop(), 2'731 * uint64_t(ticks + 1));
    *samples = 2'731 * uint64_t(ticks + 3);
    return stream;
}

// Random writes, mostly to the registers of voices and the rhythm section
// (so that there is sound), some to any index; gaps from none to thousands
// of samples.
Stream random_stream(uint32_t seed, uint64_t samples) {
    std::mt19937 rng(seed);
    const uint8_t bases[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
    Stream stream;
    for (uint64_t at = 0; at < samples;) {
        uint8_t reg;
        switch (rng() % 8) {
        case 0:
        case 1: reg = uint8_t(bases[rng() % 5] + rng() % 0x16); break;
        case 2: reg = uint8_t(0xA0 + rng() % 9); break;
        case 3: reg = uint8_t(0xB0 + rng() % 9); break;
        case 4: reg = uint8_t(0xC0 + rng() % 9); break;
        case 5: reg = rng() % 4 ? 0xBD : 0x08; break;
        default: reg = uint8_t(rng()); break;
        }
        if (reaches_chip(reg)) stream.push_back({at, reg, uint8_t(rng())});
        const uint64_t gaps[] = {0, 0, 1, 2, 3, 100, 1'000, 5'000};
        at += gaps[rng() % 8];
    }
    return stream;
}

// All nine channels at full level on both slots (additive, sustained), at
// low pitches a little apart, keyed on one after another (Nuked's write
// buffer spaces writes two samples apart, a few degrees of these tones),
// then one by one off: in step at first the sum goes far past the clip, then
// the channels drift apart and cancel, so a chip that clipped its parts
// before adding them would differ.
Stream loud_stream(uint64_t* samples) {
    const uint8_t slot_offsets[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    Stream stream;
    for (uint8_t c = 0; c < 9; ++c) {
        for (uint8_t op : {uint8_t(0), uint8_t(3)}) {
            const uint8_t slot = uint8_t(slot_offsets[c] + op);
            for (auto [base, value] : {std::pair{0x20, 0x21}, {0x40, 0x00}, {0x60, 0xF0}, {0x80, 0x0F}})
                stream.push_back({0, uint8_t(base + slot), uint8_t(value)});
        }
        stream.push_back({0, uint8_t(0xC0 + c), 0x01});
        stream.push_back({0, uint8_t(0xA0 + c), uint8_t(0x44 + 0x10 * c)});
    }
    uint64_t at = 1'000;
    for (uint8_t c = 0; c < 9; ++c) stream.push_back({at, uint8_t(0xB0 + c), 0x25});  // block 1: 30 Hz
    for (uint8_t c = 0; c < 9; ++c) stream.push_back({at += 4'000, uint8_t(0xB0 + c), 0x05});
    *samples = at + 20'000;
    return stream;
}

std::vector<uint8_t> built_in_module() {
    std::ifstream f(std::string(RETRACE_SOURCE_DIR) + "/assets/music.hsc", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Case {
    std::string name;
    Stream stream;
    uint64_t samples;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    uint64_t samples = 0;
    Stream s = module_stream(built_in_module(), 400, &samples);
    all.push_back({"the built-in module", std::move(s), samples});
    const std::vector<std::vector<uint8_t>> seeds = kit_fuzz::seed_modules();
    for (size_t i = 0; i < seeds.size(); ++i) {
        s = module_stream(seeds[i], 60, &samples);
        all.push_back({"fuzz seed " + std::to_string(i), std::move(s), samples});
    }
    s = loud_stream(&samples);
    all.push_back({"nine voices at full level", std::move(s), samples});
    for (uint32_t seed : {1u, 2u, 3u})
        all.push_back({"random " + std::to_string(seed), random_stream(seed, 150'000), 150'000});
    return all;
}

TEST(OplChip, MakesStockNukedsSamplesForEveryStreamTheCardCanWrite) {
    int loudest = 0;
    const std::vector<Case> all = cases();
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> expected = stock(c.stream, c.samples);
        for (int16_t v : expected) loudest = std::max(loudest, std::abs(int(v)));
        for (unsigned threads : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            const std::vector<int16_t> got = card_chip(c.stream, c.samples, threads, threads + uint32_t(c.samples));
            ASSERT_EQ(got.size(), expected.size());
            const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
            EXPECT_TRUE(diff.first == got.end())
                << "first different sample " << (diff.first - got.begin()) / 2 << " of " << c.samples << ": "
                << *diff.first << " against " << *diff.second;
        }
    }
    // The comparison means something only where there is sound, loud
    // enough to reach the clip.
    EXPECT_GE(loudest, 32'767) << "no stream reached the clip";
}

}  // namespace
}  // namespace music_test
