// Scan-out of whole frames by the emulated VGA: one frame's worth of dots,
// 400 lines rendered and the frame handed to the sink.
#include <benchmark/benchmark.h>

#include "pc/vga.h"

namespace {

constexpr uint16_t kSeq = 0x3C4, kCrtc = 0x3D4, kStatus1 = 0x3DA, kAttr = 0x3C0;

void set(pc::Vga& v, uint16_t port, uint8_t index, uint8_t value) {
    v.out8(port, index);
    v.out8(uint16_t(port + 1), value);
}

// The intro's unchained 320 x 400 split mode (line compare 160), memory
// filled with a pattern, the upper area starting at row 300.
void enter_split_mode(pc::Vga& v) {
    v.set_mode(0x13);
    set(v, kSeq, 0x04, 0x06);
    set(v, kCrtc, 0x09, 0x00);
    set(v, kCrtc, 0x14, 0x00);
    set(v, kCrtc, 0x17, 0xE3);
    set(v, kCrtc, 0x11, 0x0E);
    set(v, kCrtc, 0x07, 0x0F);
    set(v, kCrtc, 0x18, 0xA0);
    set(v, kCrtc, 0x0C, uint8_t(300 * 80 >> 8));
    set(v, kCrtc, 0x0D, uint8_t(300 * 80));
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
    pc::Vga v;
    enter_split_mode(v);
    run_frames(state, v);
}
BENCHMARK(BM_SplitModeFrame);

// The same with a non-identity pixel path (DAC pixel mask 7Fh).
void BM_SplitModeFrameMasked(benchmark::State& state) {
    pc::Vga v;
    enter_split_mode(v);
    v.out8(0x3C6, 0x7F);
    run_frames(state, v);
}
BENCHMARK(BM_SplitModeFrameMasked);

// Mode 13h itself: double-word addressing takes the general path.
void BM_Mode13hFrame(benchmark::State& state) {
    pc::Vga v;
    v.set_mode(0x13);
    run_frames(state, v);
}
BENCHMARK(BM_Mode13hFrame);

// Pixel panning forces the general path in the split mode.
void BM_SplitModeFramePanned(benchmark::State& state) {
    pc::Vga v;
    enter_split_mode(v);
    v.in8(kStatus1, 0);
    v.out8(kAttr, 0x33);
    v.out8(kAttr, 0x02);
    run_frames(state, v);
}
BENCHMARK(BM_SplitModeFramePanned);

}  // namespace
