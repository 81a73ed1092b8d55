// The window's present paths into a 960 x 720 picture, per scaling mode:
//   SDL's software renderer doing the scaling (the path a GPU's renderer
//     takes, timed where SDL does it on the CPU): the upload of one frame as
//     colours, and the drawing of it to the window's size;
//   our own scaler (the path of a window without a GPU's renderer), fed the
//     intro's own frames one after another, as the window gets them;
//   what one sleep and wake-up costs this machine in CPU time, which a
//     window pays about 170 times a second (its pacing and the sound
//     device's thread) and a headless run does not.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "host/front_ends/picture_scaler.h"
#include "host/front_ends/window_picture.h"
#include "host/session/session.h"

namespace {

pc::Frame test_frame() {
    pc::Frame f;
    for (size_t i = 0; i < f.dac.size(); ++i) f.dac[i] = uint8_t(i * 5 % 64);
    for (size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = uint8_t(i * 31 / 7);
    return f;
}

// A GPU's path, timed on SDL's software renderer.
void present(benchmark::State& state, host::Scaling mode, bool upload) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, 960, 720, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    {
        const auto picture = host::renderer_picture(renderer, mode);
        const pc::Frame frame = test_frame();
        picture->upload(frame);
        for (auto _ : state) {
            if (upload) picture->upload(frame);
            picture->present();
        }
    }
    SDL_DestroyRenderer(renderer);
}

void BM_UploadOnly(benchmark::State& state) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, 960, 720, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    {
        const auto picture = host::renderer_picture(renderer, host::Scaling::sharp);
        const pc::Frame frame = test_frame();
        for (auto _ : state) picture->upload(frame);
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

// The first frames of the intro, as a headless run scans them out.
class FrameCollector : public host::Presenter {
public:
    bool shows_pictures() const override { return true; }
    void show(const pc::Frame& frame, uint64_t) override { frames.push_back(frame); }
    std::vector<pc::Frame> frames;
};

const std::vector<pc::Frame>& intro_frames() {
    static const std::vector<pc::Frame> frames = [] {
        host::Options options;
        options.front_end = host::FrontEnd::headless;
        options.frames = 1400;  // 20 s: the logo, the first pages, the scroller
        options.sound = false;
        FrameCollector collector;
        host::run_session(options, collector);
        return std::move(collector.frames);
    }();
    return frames;
}

// Our scaler, frame after frame of the intro: what the window does for each
// new frame without a GPU (it then hands the drawn rows to the display).
void BM_ScalerIntro(benchmark::State& state) {
    const std::vector<pc::Frame>& frames = intro_frames();
    host::PictureScaler scaler{host::Scaling(state.range(0))};
    std::vector<uint32_t> pixels(960 * 720);
    scaler.take(frames[0]);
    scaler.draw(pixels.data(), 960 * 4, {960, 720}, true);
    size_t i = 1;
    for (auto _ : state) {
        scaler.take(frames[i]);
        benchmark::DoNotOptimize(scaler.draw(pixels.data(), 960 * 4, {960, 720}, false));
        i = i + 1 < frames.size() ? i + 1 : 1;
    }
}
BENCHMARK(BM_ScalerIntro)
    ->DenseRange(0, 3)
    ->ArgName("mode(sharp,nearest,smooth,integer)")
    ->Unit(benchmark::kMicrosecond);

// The same, every row drawn (a window that was exposed or resized).
void BM_ScalerEverything(benchmark::State& state) {
    const std::vector<pc::Frame>& frames = intro_frames();
    host::PictureScaler scaler{host::Scaling(state.range(0))};
    std::vector<uint32_t> pixels(960 * 720);
    size_t i = 0;
    for (auto _ : state) {
        scaler.take(frames[i]);
        benchmark::DoNotOptimize(scaler.draw(pixels.data(), 960 * 4, {960, 720}, true));
        i = (i + 1) % frames.size();
    }
}
BENCHMARK(BM_ScalerEverything)
    ->DenseRange(0, 3)
    ->ArgName("mode(sharp,nearest,smooth,integer)")
    ->Unit(benchmark::kMicrosecond);

// A sleep of a millisecond and the wake-up after it: the CPU column is what
// the thread itself spends on it (the kernel's work included), the time
// column mostly the sleep.
void BM_SleepAndWake(benchmark::State& state) {
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
BENCHMARK(BM_SleepAndWake)->Unit(benchmark::kMicrosecond);

}  // namespace
