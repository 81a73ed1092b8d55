// The CPU scaler draws only what changed from one frame to the next. After
// every frame the window's pixels must be exactly what a fresh draw of that
// frame gives, every pixel that changed must lie in the rectangles handed to
// the display, and a frame that changes nothing on screen draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "host/front_ends/picture_scaler.h"

namespace {

using host::Rect;
using host::Scaling;
using host::Size;

constexpr int kColumns = pc::Frame::kWidth;
constexpr int kRows = pc::Frame::kHeight;

pc::Frame noisy_frame() {
    pc::Frame f;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (auto& v : f.dac) v = uint8_t(next() % 64);
    // Indices 200 to 255 stay unused, so that their colours can change
    // without a pixel changing.
    for (auto& p : f.pixels) p = uint8_t(next() % 200);
    return f;
}

void set_pixel(pc::Frame& f, int x, int y, uint8_t index) { f.pixels[size_t(y) * kColumns + size_t(x)] = index; }

void set_colour(pc::Frame& f, uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    f.dac[index * 3u] = r;
    f.dac[index * 3u + 1] = g;
    f.dac[index * 3u + 2] = b;
}

struct Step {
    const char* what;
    std::function<void(pc::Frame&)> change;
    bool changes_the_picture;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> all = {
        {"the same frame again", [](pc::Frame&) {}, false},
        {"pixels at the corners and in the middle",
         [](pc::Frame& f) {
             set_pixel(f, 0, 0, 201);
             set_pixel(f, kColumns - 1, 0, 202);
             set_pixel(f, 0, kRows - 1, 203);
             set_pixel(f, kColumns - 1, kRows - 1, 204);
             set_pixel(f, 160, 200, 205);
             set_pixel(f, 161, 201, 205);
         },
         true},
        {"a colour only those pixels use", [](pc::Frame& f) { set_colour(f, 205, 63, 0, 63); }, true},
        {"a colour no pixel uses", [](pc::Frame& f) { set_colour(f, 250, 1, 2, 3); }, false},
        {"a whole row and a whole column",
         [](pc::Frame& f) {
             for (int x = 0; x < kColumns; ++x) set_pixel(f, x, 157, uint8_t(x % 7));
             for (int y = 0; y < kRows; ++y) set_pixel(f, 150, y, 9);
         },
         true},
        {"one pixel of a line, and a colour it uses only at its two ends",
         [](pc::Frame& f) {
             // Row 157 holds x % 7: index 0 at column 0, index 4 at 319.
             set_pixel(f, 160, 157, 8);
             for (int x = 1; x < kColumns - 1; ++x)
                 if (f.pixels[157 * kColumns + size_t(x)] == 0 || f.pixels[157 * kColumns + size_t(x)] == 4)
                     set_pixel(f, x, 157, 1);
             set_colour(f, 0, 1, 63, 1);
             set_colour(f, 4, 63, 63, 1);
         },
         true},
        {"an index for another with the same colour",
         [](pc::Frame& f) {
             set_colour(f, 230, f.dac[9 * 3], f.dac[9 * 3 + 1], f.dac[9 * 3 + 2]);
             set_pixel(f, 150, 100, 230);
         },
         false},
        {"every colour",
         [](pc::Frame& f) {
             for (auto& v : f.dac) v = uint8_t(63 - v);
         },
         true},
    };
    return all;
}

struct Canvas {
    Size size;
    std::vector<uint32_t> pixels;
    explicit Canvas(Size s) : size(s), pixels(size_t(s.w) * size_t(s.h), 0x12345678u) {}
    size_t pitch() const { return size_t(size.w) * sizeof(uint32_t); }
};

bool inside(const std::vector<Rect>& rects, int x, int y) {
    for (const Rect& r : rects)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
}

class PictureScalerChanges : public testing::TestWithParam<std::tuple<Scaling, Size>> {};

TEST_P(PictureScalerChanges, DrawsWhatAFreshDrawWouldAndOnlyWhereItChanged) {
    const auto [mode, size] = GetParam();
    pc::Frame frame = noisy_frame();
    host::PictureScaler scaler(mode);
    Canvas window(size);
    scaler.take(frame);
    const std::vector<Rect> first = scaler.draw(window.pixels.data(), window.pitch(), size, false);
    ASSERT_EQ(first, (std::vector<Rect>{{0, 0, size.w, size.h}})) << "a new size draws everything";

    for (const Step& step : steps()) {
        SCOPED_TRACE(step.what);
        step.change(frame);
        const std::vector<uint32_t> before = window.pixels;
        scaler.take(frame);
        const std::vector<Rect> drawn = scaler.draw(window.pixels.data(), window.pitch(), size, false);

        host::PictureScaler fresh_scaler(mode);
        Canvas fresh(size);
        fresh_scaler.take(frame);
        fresh_scaler.draw(fresh.pixels.data(), fresh.pitch(), size, true);
        ASSERT_EQ(window.pixels, fresh.pixels) << "the picture differs from a fresh draw of the frame";

        int changed = 0;
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x) {
                const size_t at = size_t(y) * size_t(size.w) + size_t(x);
                if (before[at] == window.pixels[at]) continue;
                ++changed;
                ASSERT_TRUE(inside(drawn, x, y)) << "changed at " << x << "," << y << " but not handed on";
            }
        if (step.changes_the_picture)
            EXPECT_GT(changed, 0);
        else
            EXPECT_TRUE(drawn.empty()) << drawn.size() << " rectangles for a picture that did not change";
        for (const Rect& r : drawn) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.w, size.w);
            EXPECT_LE(r.y + r.h, size.h);
        }
    }
}

TEST(PictureScaler, DrawsEverythingAgainWhenAskedOrForANewSize) {
    host::PictureScaler scaler(Scaling::sharp);
    Canvas window({960, 720});
    scaler.take(noisy_frame());
    scaler.draw(window.pixels.data(), window.pitch(), window.size, false);
    // Nothing changed, but the window lost what it showed.
    std::fill(window.pixels.begin(), window.pixels.end(), 0u);
    EXPECT_EQ(scaler.draw(window.pixels.data(), window.pitch(), window.size, true),
              (std::vector<Rect>{{0, 0, 960, 720}}));
    EXPECT_EQ(std::count(window.pixels.begin(), window.pixels.end(), 0u), 0);

    Canvas larger({1280, 720});
    EXPECT_EQ(scaler.draw(larger.pixels.data(), larger.pitch(), larger.size, false),
              (std::vector<Rect>{{0, 0, 1280, 720}}));
    // The bars beside the 960-wide picture are black.
    EXPECT_EQ(larger.pixels[0], 0xFF000000u);
    EXPECT_EQ(larger.pixels[1279], 0xFF000000u);
}

std::string name_of(const testing::TestParamInfo<std::tuple<Scaling, Size>>& info) {
    const auto& [mode, size] = info.param;
    return std::string(host::scaling_name(mode)) + "_" + std::to_string(size.w) + "x" + std::to_string(size.h);
}

// 960 x 720: whole multiples across; 1001 x 777: blends across and down;
// 300 x 200: a picture larger than the window (integer), or reduced.
INSTANTIATE_TEST_SUITE_P(Modes, PictureScalerChanges,
                         testing::Combine(testing::Values(Scaling::sharp, Scaling::nearest, Scaling::smooth,
                                                          Scaling::integer),
                                          testing::Values(Size{960, 720}, Size{1001, 777}, Size{300, 200})),
                         name_of);

}  // namespace
