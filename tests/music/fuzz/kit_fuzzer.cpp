// The kit against arbitrary module bytes, on a door of its own: the card
// answers at 388h, every far read is checked against the module's bounds,
// and the kit is driven through start, many ticks and stop.
//
// Built as a libFuzzer target with clang (cmake/music.cmake), with a
// mutator that changes modules field by field (module_mutator.h); with
// RETRACE_FUZZ_STANDALONE it gets a main() that mutates the seed modules
// (module_seeds.h) the same way, so any compiler can run it under ctest.
// Each input plays a bounded number of ticks, so a run stays cheap.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "module_mutator.h"
#include "module_seeds.h"
#include "music/kit/hsc_player.h"
#include "platform/hw.h"

namespace {

constexpr uint16_t kModuleSegment = 0x3000;
constexpr uint16_t kCardBase = 0x388;
const uint8_t* g_module = nullptr;
size_t g_module_size = 0;
unsigned g_status_reads = 0;
uint8_t g_timer_control = 0;
hw::far_ptr g_tick_vector{0x0000, 0xF000};
// 512 ticks: eight patterns at speed 1, four at the start speed; jumps and
// breaks reach any position within that.
constexpr int kTicksPerInput = 512;
constexpr size_t kMaxModule = 0xFFFF;  // the kit takes the size in CX
uint32_t g_retrace_polls = 0;

[[noreturn]] void fail(const char* what, unsigned a, unsigned b) {
    std::fprintf(stderr, "kit fuzzer: %s (%04X:%04X)\n", what, a, b);
    std::abort();
}

}  // namespace

namespace hw {

void out8(uint16_t port, uint8_t value) {
    static uint8_t index = 0;
    if (port == kCardBase) index = value;
    if (port == kCardBase + 1 && index == 0x04) g_timer_control = value;
}
void out16(uint16_t, uint16_t) { fail("the kit has no 16-bit output", 0, 0); }
uint8_t in8(uint16_t port) {
    if (port == 0x3DA) return (++g_retrace_polls / 3) % 2 ? 0x08 : 0x00;  // retrace comes and goes
    if (port == kCardBase) {
        ++g_status_reads;
        return (g_timer_control & 0x01) ? 0xC0 : 0x00;  // timer 1 fires at once
    }
    return 0xFF;
}
void out8_block(uint16_t, const uint8_t*, uint16_t) { fail("no block output expected", 0, 0); }
void vram_write8(uint16_t, uint8_t) { fail("the kit touched video memory", 0, 0); }
uint8_t vram_read8(uint16_t) { fail("the kit touched video memory", 0, 0); }
void vram_fill8(uint16_t, uint8_t, uint16_t) { fail("the kit touched video memory", 0, 0); }
void vram_fill16(uint16_t, uint16_t, uint16_t) { fail("the kit touched video memory", 0, 0); }
void vram_copy(uint16_t, const uint8_t*, uint16_t) { fail("the kit touched video memory", 0, 0); }
void disable_interrupts() {}
void enable_interrupts() {}
void interrupt(uint8_t vector, regs& r) {
    if (vector != 0x21) fail("unexpected interrupt", vector, 0);
    if (r.ah() == 0x35 && r.al() == 0x1C) {
        r.es = g_tick_vector.segment;
        r.bx = g_tick_vector.offset;
    } else if (r.ah() == 0x25 && r.al() == 0x1C) {
        g_tick_vector = {r.dx, r.ds};
    } else {
        fail("unexpected DOS call", r.ax, 0);
    }
}
uint8_t far_read8(far_ptr base, uint16_t index) {
    const uint32_t at = uint32_t(base.offset) + index;
    if (base.segment != kModuleSegment || at >= g_module_size) fail("read outside the module", base.segment, at);
    return g_module[at];
}
uint16_t far_read16(far_ptr base, uint16_t index) {
    return uint16_t(far_read8(base, index) | far_read8(base, uint16_t(index + 1)) << 8);
}
void far_write8(far_ptr, uint16_t, uint8_t) { fail("the kit wrote far memory", 0, 0); }
void far_write16(far_ptr, uint16_t, uint16_t) { fail("the kit wrote far memory", 0, 0); }
void far_copy_in(void* d, far_ptr base, uint16_t index, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) static_cast<uint8_t*>(d)[i] = far_read8(base, uint16_t(index + i));
}
uint16_t psp_segment() { return 0x1000; }
uint16_t image_paragraphs() { return 0x1000; }
uint16_t code_segment() { return 0x1010; }
far_ptr near_address(const void*, uint16_t) { return {0, 0x1010}; }
far_ptr handler_address(handler) { return {0x0100, 0x1010}; }
far_ptr blob_address(blob) { return {0, kModuleSegment}; }
uint16_t blob_size(blob) { return uint16_t(g_module_size); }

}  // namespace hw

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxModule) return 0;
    // A copy of exactly `size` bytes, so that the sanitizer sees any read past it too.
    std::vector<uint8_t> module(data, data + size);
    g_module = module.data();
    g_module_size = size;
    static bool detected = false;
    if (!detected) {
        hw::regs r{};
        r.set_ah(4);
        hsc_player(r);
        if (r.carry) fail("the fuzz door's card was not found", 0, 0);
        detected = true;
    }
    const hw::far_ptr saved = g_tick_vector;
    hw::regs r{};
    r.set_ah(0);
    r.es = kModuleSegment;
    r.si = 0;
    r.cx = uint16_t(size);
    r.bx = 0x0001;
    hsc_player(r);
    for (int t = 0; t < kTicksPerInput; ++t) {
        kit_tick_handler();
        hw::regs p{};
        p.set_ah(1);
        hsc_player(p);
    }
    hw::regs s{};
    s.set_ah(2);
    hsc_player(s);
    if (g_tick_vector.segment != saved.segment || g_tick_vector.offset != saved.offset)
        fail("the tick vector was not restored", g_tick_vector.segment, g_tick_vector.offset);
    g_module = nullptr;
    return 0;
}

#ifndef RETRACE_FUZZ_STANDALONE
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);
#endif

namespace {

// A field change most of the time; a byte-level one otherwise, or when the
// fields had nothing to change (libFuzzer's own, or a random byte here).
size_t mutate(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
    kit_fuzz::Random r(seed);
    std::vector<uint8_t> m(data, data + size);
    const size_t limit = max_size < kMaxModule ? max_size : kMaxModule;
    if (r.below(4) != 0 && kit_fuzz::mutate_fields(m, r, limit)) {
        std::memcpy(data, m.data(), m.size());
        return m.size();
    }
#ifndef RETRACE_FUZZ_STANDALONE
    return LLVMFuzzerMutate(data, size, max_size);
#else
    if (size == 0) return 0;
    data[r.below(uint32_t(size))] = uint8_t(r.next());
    return size;
#endif
}

}  // namespace

#ifndef RETRACE_FUZZ_STANDALONE
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned seed) {
    return mutate(data, size, max_size, seed);
}
#endif

#ifdef RETRACE_FUZZ_STANDALONE
// `music_kit_fuzz_smoke N`: the seeds, then N modules, each a seed or an
// earlier module changed by the mutator.
// `music_kit_fuzz_smoke --write-seeds DIR`: the seeds as files, a corpus for
// the libFuzzer build.
int main(int argc, char** argv) {
    const std::vector<std::vector<uint8_t>> seeds = kit_fuzz::seed_modules();
    if (argc > 2 && std::strcmp(argv[1], "--write-seeds") == 0) {
        for (size_t i = 0; i < seeds.size(); ++i) {
            const std::string name = std::string(argv[2]) + "/seed-" + std::to_string(i) + ".hsc";
            FILE* f = std::fopen(name.c_str(), "wb");
            if (!f || std::fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size() || std::fclose(f) != 0) {
                std::fprintf(stderr, "cannot write %s\n", name.c_str());
                return 1;
            }
        }
        return 0;
    }
    const int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    for (const std::vector<uint8_t>& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
    kit_fuzz::Random pick(12345);
    std::vector<uint8_t> buffer(kMaxModule);
    std::vector<uint8_t> current;
    for (int run = 0; run < runs; ++run) {
        if (run % 16 == 0) current = seeds[pick.below(uint32_t(seeds.size()))];
        std::copy(current.begin(), current.end(), buffer.begin());
        const size_t size = mutate(buffer.data(), current.size(), buffer.size(), pick.next());
        current.assign(buffer.begin(), buffer.begin() + long(size));
        LLVMFuzzerTestOneInput(current.data(), current.size());
    }
    std::printf("%zu seed modules and %d mutated ones played without a fault\n", seeds.size(), runs);
    return 0;
}
#endif
