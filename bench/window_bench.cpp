// The window's present path on SDL's software renderer into a 960 x 720
// surface, per scaling mode: the upload of one frame as colours, and the
// drawing of it to the window's size (what a frame costs the window beside
// the emulation when no GPU takes the scaling).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "host/front_ends/window_picture.h"

namespace {

pc::Frame test_frame() {
    pc::Frame f;
    for (size_t i = 0; i < f.dac.size(); ++i) f.dac[i] = uint8_t(i * 5 % 64);
    for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = uint8_t(i * 31 / 7);
    return f;
}

void present(benchmark::State& state, host::Scaling mode, bool upload) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, 960, 720, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    {
        host::WindowPicture picture(renderer, mode);
        const pc::Frame frame = test_frame();
        picture.upload(frame);
        for (auto _ : state) {
            if (upload) picture.upload(frame);
            picture.draw();
            SDL_RenderPresent(renderer);
        }
    }
    SDL_DestroyRenderer(renderer);
}

void BM_UploadOnly(benchmark::State& state) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, 960, 720, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    {
        host::WindowPicture picture(renderer, host::Scaling::sharp);
        const pc::Frame frame = test_frame();
        for (auto _ : state) picture.upload(frame);
    }
    SDL_DestroyRenderer(renderer);
}
BENCHMARK(BM_UploadOnly)->Unit(benchmark::kMicrosecond);

// A new frame: upload, then draw.
void BM_NewFrame(benchmark::State& state) { present(state, host::Scaling(state.range(0)), true); }
BENCHMARK(BM_NewFrame)->DenseRange(0, 3)->ArgName("mode(sharp,nearest,smooth,integer)")->Unit(benchmark::kMicrosecond);

// The same frame drawn again (a window that needs repainting while paused).
void BM_Repaint(benchmark::State& state) { present(state, host::Scaling(state.range(0)), false); }
BENCHMARK(BM_Repaint)->DenseRange(0, 3)->ArgName("mode(sharp,nearest,smooth,integer)")->Unit(benchmark::kMicrosecond);

}  // namespace
