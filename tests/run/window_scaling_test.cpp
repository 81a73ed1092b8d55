// The window's scaling modes, drawn into memory at several window sizes both
// ways the window draws: by a renderer (SDL's software renderer standing in
// for a GPU's) and by our own scaler on the CPU. The picture
// is every third row (or column) white on black, in three phases, so each
// picture line can be followed into the output on its own:
//   sharp    each line covers one run of output lines; only the first and
//            last of a run are blended, the runs' lengths differ by at most
//            one and every line carries nearly the same share of light
//   nearest  no blending; run lengths differ by at most one
//   integer  no blending; every run exactly as long as the others
// and all of them leave black outside the picture's rectangle.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "host/front_ends/picture_scaler.h"
#include "host/front_ends/window_picture.h"
#include "host/front_ends/window_scaling.h"

namespace {

using host::Rect;
using host::Scaling;
using host::Size;

constexpr int kColumns = pc::Frame::kWidth;
constexpr int kRows = pc::Frame::kHeight;
constexpr uint8_t kWhite = 1;

// Lines of the picture along one axis.
enum class Axis { rows, columns };

pc::Frame striped_frame(Axis axis, int phase) {
    pc::Frame f;
    f.dac[kWhite * 3] = f.dac[kWhite * 3 + 1] = f.dac[kWhite * 3 + 2] = 63;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
            if ((axis == Axis::rows ? y : x) % 3 == phase) f.pixels[size_t(y) * kColumns + size_t(x)] = kWhite;
    return f;
}

// The two ways the window draws its picture.
enum class Path { renderer, cpu };

// The window's pixels as 8-bit grey levels (the red channel), after one draw.
struct Drawn {
    Size size;
    std::vector<uint8_t> grey;
    uint8_t at(int x, int y) const { return grey[size_t(y) * size_t(size.w) + size_t(x)]; }
};

Drawn draw(Path path, Scaling mode, Size size, const pc::Frame& frame) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
    EXPECT_TRUE(surface) << SDL_GetError();
    SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 90, 90, 90));  // not black: bars must be drawn
    if (path == Path::renderer) {
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
        EXPECT_NE(renderer, nullptr) << SDL_GetError();
        {
            const auto picture = host::renderer_picture(renderer, mode);
            picture->upload(frame);
            picture->present();
        }
        SDL_DestroyRenderer(renderer);
    } else {
        host::PictureScaler scaler(mode);
        scaler.take(frame);
        scaler.draw(static_cast<uint32_t*>(surface->pixels), size_t(surface->pitch), size, true);
    }
    Drawn d{size, std::vector<uint8_t>(size_t(size.w) * size_t(size.h))};
    for (int y = 0; y < size.h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            size_t(y) * size_t(surface->pitch));
        for (int x = 0; x < size.w; ++x) d.grey[size_t(y) * size_t(size.w) + size_t(x)] = uint8_t(row[x] >> 16);
    }
    return d;
}

// The output lines one picture line lit: where, how many, how much light.
struct LitRun {
    int first = 0, length = 0;
    double light = 0;        // in whole output lines of full white
    bool inner_pure = true;  // every line but the first and last is full white
};

// The lit runs along the middle of the picture, across `axis`'s lines.
std::vector<LitRun> runs(const Drawn& d, const Rect& p, Axis axis) {
    std::vector<uint8_t> profile;
    if (axis == Axis::rows)
        for (int y = p.y; y < p.y + p.h; ++y) profile.push_back(d.at(p.x + p.w / 2, y));
    else
        for (int x = p.x; x < p.x + p.w; ++x) profile.push_back(d.at(x, p.y + p.h / 2));
    std::vector<LitRun> found;
    for (size_t i = 0; i < profile.size();) {
        if (profile[i] == 0) {
            ++i;
            continue;
        }
        LitRun r{int(i), 0, 0, true};
        for (; i < profile.size() && profile[i] != 0; ++i) {
            ++r.length;
            r.light += profile[i] / 255.0;
        }
        for (int j = r.first + 1; j < r.first + r.length - 1; ++j) r.inner_pure &= profile[size_t(j)] == 255;
        found.push_back(r);
    }
    return found;
}

bool blended(const Drawn& d, const Rect& p) {
    for (int y = p.y; y < p.y + p.h; ++y)
        for (int x = p.x; x < p.x + p.w; ++x)
            if (d.at(x, y) != 0 && d.at(x, y) != 255) return true;
    return false;
}

bool black_outside(const Drawn& d, const Rect& p) {
    for (int y = 0; y < d.size.h; ++y)
        for (int x = 0; x < d.size.w; ++x) {
            const bool inside = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
            if (!inside && d.at(x, y) != 0) return false;
        }
    return true;
}

struct Case {
    Scaling mode;
    Size window;
};

std::string name_of(const testing::TestParamInfo<std::tuple<Path, Case>>& info) {
    const auto& [path, c] = info.param;
    return std::string(path == Path::renderer ? "renderer_" : "cpu_") + host::scaling_name(c.mode) + "_" +
           std::to_string(c.window.w) + "x" + std::to_string(c.window.h);
}

class WindowScaling : public testing::TestWithParam<std::tuple<Path, Case>> {};

TEST_P(WindowScaling, KeepsTheModesDefiningProperty) {
    const auto [path, c] = GetParam();
    const auto [mode, window] = c;
    const Rect p = host::layout_picture(mode, window, {16384, 16384}).picture;
    for (Axis axis : {Axis::rows, Axis::columns}) {
        const int lines = axis == Axis::rows ? kRows : kColumns;
        const int shown = axis == Axis::rows ? p.h : p.w;
        const double scale = double(shown) / lines;
        std::vector<LitRun> all;
        for (int phase = 0; phase < 3; ++phase) {
            const Drawn d = draw(path, mode, window, striped_frame(axis, phase));
            ASSERT_TRUE(black_outside(d, p)) << "phase " << phase;
            const std::vector<LitRun> r = runs(d, p, axis);
            ASSERT_EQ(int(r.size()), (lines - phase + 2) / 3) << "picture lines lost or merged, phase " << phase;
            if (mode != Scaling::sharp) {
                EXPECT_FALSE(blended(d, p)) << "phase " << phase;
            }
            all.insert(all.end(), r.begin(), r.end());
        }
        const auto [shortest, longest] = std::minmax_element(
            all.begin(), all.end(), [](const LitRun& a, const LitRun& b) { return a.length < b.length; });
        const auto [dimmest, brightest] = std::minmax_element(
            all.begin(), all.end(), [](const LitRun& a, const LitRun& b) { return a.light < b.light; });
        SCOPED_TRACE(axis == Axis::rows ? "rows" : "columns");
        if (mode == Scaling::integer) {
            EXPECT_EQ(shortest->length, longest->length);
            EXPECT_EQ(shortest->length * lines, shown);
        } else {
            EXPECT_LE(longest->length - shortest->length, 1);
        }
        if (mode == Scaling::sharp) {
            for (const LitRun& r : all) EXPECT_TRUE(r.inner_pure) << "blending inside the run at " << r.first;
            // Each line gets its share of the output to within a quarter of a
            // line (nearest is off by up to a whole line at fractional scales).
            EXPECT_LT(brightest->light - scale, 0.25);
            EXPECT_LT(scale - dimmest->light, 0.25);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowScaling,
    testing::Combine(testing::Values(Path::renderer, Path::cpu),
                     testing::Values(Case{Scaling::sharp, {960, 720}}, Case{Scaling::sharp, {1280, 960}},
                                     Case{Scaling::sharp, {1920, 1080}}, Case{Scaling::sharp, {640, 480}},
                                     Case{Scaling::sharp, {1600, 1200}}, Case{Scaling::sharp, {1001, 777}},
                                     Case{Scaling::nearest, {960, 720}}, Case{Scaling::nearest, {1280, 960}},
                                     Case{Scaling::integer, {960, 720}}, Case{Scaling::integer, {1920, 1080}},
                                     Case{Scaling::integer, {1700, 1250}}, Case{Scaling::integer, {2560, 1440}})),
    name_of);

TEST(WindowLayout, FillsTheLargest4by3RectangleOrTheBestWholeMultiple) {
    struct Expected {
        Scaling mode;
        Size window;
        Rect picture;
    };
    for (const Expected& e : {
             Expected{Scaling::sharp, {960, 720}, {0, 0, 960, 720}},
             Expected{Scaling::nearest, {1920, 1080}, {240, 0, 1440, 1080}},
             Expected{Scaling::smooth, {800, 1000}, {0, 200, 800, 600}},
             // 2 x 1 (640 x 400, 1.6) is nearer 4:3 than 3 x 1 (2.4) or 1 x 1 (0.8).
             Expected{Scaling::integer, {960, 720}, {160, 160, 640, 400}},
             // 5 x 3 is exactly 4:3.
             Expected{Scaling::integer, {1700, 1250}, {50, 25, 1600, 1200}},
             // Smaller than the picture: it is shown whole, and cut by the window.
             Expected{Scaling::integer, {300, 200}, {-10, -100, 320, 400}},
         }) {
        EXPECT_EQ(host::layout_picture(e.mode, e.window, {16384, 16384}).picture, e.picture)
            << int(e.mode) << " in " << e.window.w << "x" << e.window.h;
    }
    // Sharp magnifies to the smallest whole multiple covering the picture,
    // within the renderer's largest texture.
    EXPECT_EQ(host::layout_picture(Scaling::sharp, {960, 720}, {16384, 16384}).magnified, (Size{960, 800}));
    EXPECT_EQ(host::layout_picture(Scaling::sharp, {1920, 1080}, {16384, 16384}).magnified, (Size{1600, 1200}));
    EXPECT_EQ(host::layout_picture(Scaling::sharp, {7680, 4320}, {4096, 4096}).magnified, (Size{3840, 4000}));
}

}  // namespace
