// Scan-out of whole frames by the emulated VGA: one frame's worth of dots,
// 400 lines rendered and the frame handed to the sink.
#include <benchmark/benchmark.h>

#include "pc/ports.h"
#include "pc/timeline.h"
#include "pc/vga.h"

namespace {

constexpr uint16_t kSeq = 0x3C4, kCrtc = 0x3D4, kStatus1 = 0x3DA, kAttr = 0x3C0;

// The card wired to a port table of its own, as the machine wires it; the
// registers are set up before the clock runs, so the clock stays at 0.
struct Card : pc::Timeline {
    pc::Ports ports;
    pc::Vga vga;
    Card() { vga.attach(ports, *this); }
    void out8(uint16_t port, uint8_t value) { ports.out8(port, value); }

private:
    void catch_up(pc::dots t) override { now_ = t; }
};

void set(Card& c, uint16_t port, uint8_t index, uint8_t value) {
    c.out8(port, index);
    c.out8(uint16_t(port + 1), value);
}

// The intro's unchained 320 x 400 split mode (line compare 160), memory
// filled with a pattern, the upper area starting at row 300.
void enter_split_mode(Card& c) {
    pc::Vga& v = c.vga;
    v.set_mode(0x13);
    set(c, kSeq, 0x04, 0x06);
    set(c, kCrtc, 0x09, 0x00);
    set(c, kCrtc, 0x14, 0x00);
    set(c, kCrtc, 0x17, 0xE3);
    set(c, kCrtc, 0x11, 0x0E);
    set(c, kCrtc, 0x07, 0x0F);
    set(c, kCrtc, 0x18, 0xA0);
    set(c, kCrtc, 0x0C, uint8_t(300 * 80 >> 8));
    set(c, kCrtc, 0x0D, uint8_t(300 * 80));
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 0; o < 65536; ++o) v.set_plane_byte(p, uint16_t(o), uint8_t(o * 7 + p));
}

void run_frames(benchmark::State& state, pc::Vga& v) {
    uint64_t frames = 0;
    v.on_frame = [&](const pc::Frame& f) {
        benchmark::DoNotOptimize(f.pixels.data());
        ++frames;
    };
    pc::dots t = 0;
    for (auto _ : state) {
        v.advance(t, t + pc::kDotsPerFrame);
        t += pc::kDotsPerFrame;
    }
    state.counters["frames"] = double(frames);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_SplitModeFrame(benchmark::State& state) {
    Card c;
    enter_split_mode(c);
    run_frames(state, c.vga);
}
BENCHMARK(BM_SplitModeFrame);

// The same with a non-identity pixel path (DAC pixel mask 7Fh).
void BM_SplitModeFrameMasked(benchmark::State& state) {
    Card c;
    enter_split_mode(c);
    c.out8(0x3C6, 0x7F);
    run_frames(state, c.vga);
}
BENCHMARK(BM_SplitModeFrameMasked);

// Mode 13h itself: double-word addressing takes the general path.
void BM_Mode13hFrame(benchmark::State& state) {
    Card c;
    c.vga.set_mode(0x13);
    run_frames(state, c.vga);
}
BENCHMARK(BM_Mode13hFrame);

// Pixel panning forces the general path in the split mode.
void BM_SplitModeFramePanned(benchmark::State& state) {
    Card c;
    enter_split_mode(c);
    c.vga.in8(kStatus1, 0);
    c.out8(kAttr, 0x33);
    c.out8(kAttr, 0x02);
    run_frames(state, c.vga);
}
BENCHMARK(BM_SplitModeFramePanned);

}  // namespace
