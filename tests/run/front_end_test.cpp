// The pieces of the front ends that stand alone: the key queue, frame pacing,
// the DAC's colours, the PNG and WAV writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "host/front_ends/frame_pacer.h"
#include "host/front_ends/sdl_keys.h"
#include "host/outputs/dac_colours.h"
#include "host/outputs/png_writer.h"
#include "host/outputs/wav_writer.h"
#include "host/session/key_queue.h"
#include "png_read.h"
#include "temp_dir.h"

namespace {

std::vector<std::vector<uint8_t>> frames_of(host::KeyQueue& q, int frames) {
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < frames; ++i) {
        out.emplace_back();
        q.deliver([&](uint8_t c) { out.back().push_back(c); });
    }
    return out;
}

TEST(KeyQueue, GivesTheProgramOneFrameToSeeEachMakeCode) {
    // The program reads port 60h once a frame and sees only the last code:
    // a tap handed over whole would show it nothing but the break.
    host::KeyQueue q;
    q.key(0x39, false, true);
    q.key(0x39, false, false);
    q.key(0x48, true, true);    // cursor up: E0h 48h
    q.key(0x48, true, false);   // E0h C8h
    q.key(0x1E, false, false);  // a lone break (A) rides along
    q.key(0x1E, false, true);
    using F = std::vector<uint8_t>;
    EXPECT_EQ(frames_of(q, 5), (std::vector<F>{{0x39}, {0xB9, 0xE0, 0x48}, {0xE0, 0xC8, 0x9E, 0x1E}, {}, {}}));
}

TEST(KeyQueue, AStopGoesAheadOfABurstAndStaysPressed) {
    // 500 keys typed at once: the queue keeps no more than it can hand over
    // in about a second, and a stop after them is the very next code; no
    // key after it lets the space bar go.
    host::KeyQueue q;
    for (int i = 0; i < 500; ++i) {
        q.key(0x1E, false, true);
        q.key(0x1E, false, false);
    }
    size_t queued = 0;
    for (const auto& f : frames_of(q, 200)) queued += f.size();
    EXPECT_EQ(queued, host::kMaxQueuedCodes);

    for (int i = 0; i < 500; ++i) q.key(0x1E, false, true);
    q.press_stop();
    q.key(0x39, false, false);
    using F = std::vector<uint8_t>;
    EXPECT_EQ(frames_of(q, 3), (std::vector<F>{{0x39}, {}, {}}));
}

TEST(SdlKeys, EveryKeyHasItsOwnScanCode) {
    // Two host keys on one code would make one PC key out of two.
    std::map<std::pair<int, bool>, int> seen;
    int mapped = 0;
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        const host::Set1Key k = host::set1_key(SDL_Scancode(s));
        if (k.make == 0) continue;
        ++mapped;
        EXPECT_LT(k.make, 0x80) << "scancode " << s << " maps to a break code";
        const auto [it, fresh] = seen.emplace(std::make_pair(int(k.make), k.extended), s);
        EXPECT_TRUE(fresh) << "scancodes " << it->second << " and " << s << " share set-1 code " << int(k.make);
    }
    EXPECT_GE(mapped, 26 + 10 + 12 + 4 + 8);  // letters, digits, F keys, arrows, modifiers
    EXPECT_EQ(host::set1_key(SDL_SCANCODE_SPACE).make, 0x39);
    EXPECT_FALSE(host::set1_key(SDL_SCANCODE_SPACE).extended);
    EXPECT_EQ(host::set1_key(SDL_SCANCODE_Q).make, 0x10);
    EXPECT_EQ(host::set1_key(SDL_SCANCODE_M).make, 0x32);
    EXPECT_EQ(host::set1_key(SDL_SCANCODE_0).make, 0x0B);
    EXPECT_TRUE(host::set1_key(SDL_SCANCODE_UP).extended);
}

TEST(FramePacer, DueTimesFollowTheVgaFrameRateWithoutDrift) {
    host::FramePacer p;
    const auto at = [&](uint64_t n) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(p.due(n) - p.due(0)).count();
    };
    // 359,200 dots of 1 / 25,175,000 s each.
    EXPECT_EQ(at(1), 14'268'123);
    EXPECT_EQ(at(70'086), 999'995'678'252);  // 70,086 frames: just short of 1000 s
    EXPECT_EQ(at(25'175'000), 359'200'000'000'000);
}

TEST(PngWriter, WritesIndexedPixelsWithTheDacWidenedAsPalette) {
    TempDir dir;
    pc::Frame frame;
    for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = uint8_t(i * 7 + i / 320);
    for (size_t i = 0; i < frame.dac.size(); ++i) frame.dac[i] = uint8_t(i % 64);
    host::PngSequenceWriter w(dir.path() + "/frames");
    w.write(frame, 42);
    EXPECT_EQ(dir.files("frames"), std::vector<std::string>{"frame-000042.png"});

    const PngImage img = read_png(dir.path() + "/frames/frame-000042.png");
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(img.width, 320u);
    EXPECT_EQ(img.height, 400u);
    ASSERT_EQ(img.palette.size(), 256u);
    EXPECT_TRUE(std::equal(img.pixels.begin(), img.pixels.end(), frame.pixels.begin()));
    for (int i = 0; i < 256; ++i) {
        const uint8_t* d = &frame.dac[size_t(i) * 3];
        const png_color want{uint8_t(d[0] << 2 | d[0] >> 4), uint8_t(d[1] << 2 | d[1] >> 4),
                             uint8_t(d[2] << 2 | d[2] >> 4)};
        ASSERT_EQ(img.palette[size_t(i)].red, want.red) << i;
        ASSERT_EQ(img.palette[size_t(i)].green, want.green) << i;
        ASSERT_EQ(img.palette[size_t(i)].blue, want.blue) << i;
    }
}

TEST(PngWriter, PixelShapeForAPictureShownAt4To3) {
    struct Case {
        uint32_t width, height, across, down;
    };
    // 320 x 400: pixels 5/3 as wide as tall; 320 x 200 (mode 13h): 5/6;
    // 640 x 480: square; 720 x 400 (text mode): 20/27.
    for (const Case c : {Case{320, 400, 3, 5}, Case{320, 200, 6, 5}, Case{640, 480, 1, 1}, Case{720, 400, 27, 20}})
        EXPECT_EQ(host::pixels_per_unit_at_4_3(c.width, c.height), std::make_pair(c.across, c.down))
            << c.width << " x " << c.height;
}

TEST(PngWriter, AScreenshotCarriesItsPixelShape) {
    TempDir dir;
    pc::Frame frame;
    for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = uint8_t(i % 251);
    host::write_screenshot_png(dir.path() + "/shot.png", frame);
    host::write_indexed_png(dir.path() + "/plain.png", frame);
    for (const auto& [name, want] : {std::pair{"shot.png", std::pair<png_uint_32, png_uint_32>{3, 5}},
                                     std::pair{"plain.png", std::pair<png_uint_32, png_uint_32>{0, 0}}}) {
        FILE* f = std::fopen((dir.path() + "/" + name).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_read_info(png, info);
        png_uint_32 across = 0, down = 0;
        int unit = -1;
        png_get_pHYs(png, info, &across, &down, &unit);
        EXPECT_EQ(std::make_pair(across, down), want) << name;
        if (want.first) {
            EXPECT_EQ(unit, PNG_RESOLUTION_UNKNOWN);
        }
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        EXPECT_TRUE(
            std::equal(frame.pixels.begin(), frame.pixels.end(), read_png(dir.path() + "/" + name).pixels.begin()));
    }
}

TEST(DacColours, EveryPixelGoesThroughTheWidenedDac) {
    EXPECT_EQ(host::widen_dac_value(0), 0);
    EXPECT_EQ(host::widen_dac_value(63), 255);
    EXPECT_EQ(host::widen_dac_value(32), 130);

    pc::Frame frame;
    for (size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = uint8_t(i * 13 + i / 320);
    // The two bits above a DAC value are not part of the colour.
    for (size_t i = 0; i < frame.dac.size(); ++i) frame.dac[i] = uint8_t((i * 5) % 64 | (i % 3 == 0 ? 0xC0 : 0));
    auto widened = [&](size_t index, int component) {
        const uint8_t v = frame.dac[index * 3 + size_t(component)] & 0x3F;
        return uint8_t(v << 2 | v >> 4);
    };
    constexpr size_t kW = pc::Frame::kWidth, kH = pc::Frame::kHeight;

    // Rows a pitch apart; what lies between them is left alone.
    const size_t rgb_pitch = kW * 3 + 5;
    std::vector<uint8_t> rgb(rgb_pitch * kH, 0xAA);
    host::frame_to_rgb24(frame, rgb.data(), rgb_pitch);
    const size_t argb_pitch = kW * 4 + 8;
    std::vector<uint8_t> argb(argb_pitch * kH, 0xAA);
    host::frame_to_argb32(frame, argb.data(), argb_pitch);
    for (size_t y = 0; y < kH; ++y) {
        for (size_t x = 0; x < kW; ++x) {
            const size_t index = frame.pixels[y * kW + x];
            const uint8_t* p = &rgb[y * rgb_pitch + x * 3];
            ASSERT_EQ(p[0], widened(index, 0)) << x << "," << y;
            ASSERT_EQ(p[1], widened(index, 1)) << x << "," << y;
            ASSERT_EQ(p[2], widened(index, 2)) << x << "," << y;
            uint32_t v;
            std::memcpy(&v, &argb[y * argb_pitch + x * 4], 4);
            ASSERT_EQ(v, 0xFF000000u | uint32_t(widened(index, 0)) << 16 | uint32_t(widened(index, 1)) << 8 |
                             widened(index, 2))
                << x << "," << y;
        }
        for (size_t i = kW * 3; i < rgb_pitch; ++i) ASSERT_EQ(rgb[y * rgb_pitch + i], 0xAA) << y;
        for (size_t i = kW * 4; i < argb_pitch; ++i) ASSERT_EQ(argb[y * argb_pitch + i], 0xAA) << y;
    }
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(WavWriter, StopsAtItsLimitWithOneWordAndStaysValid) {
    // The format's 4 GiB, scaled down: 10,000 bytes hold 2,500 stereo
    // frames; what comes after them is left out, said once.
    TempDir dir;
    const std::string path = dir / "capped.wav";
    host::WavWriter w(path, 1000, 2, 10'000);
    std::vector<int16_t> chunk(2 * 1000, 7);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) w.write(chunk.data(), 1000);
    w.close();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(path + " is full"), std::string::npos) << said;
    EXPECT_NE(said.find("keeps the first 2.5 s"), std::string::npos) << said;
    const std::vector<uint8_t> b = slurp(path);
    ASSERT_EQ(b.size(), 44u + 2'500u * 4);
    EXPECT_EQ(le32(b, 40), 2'500u * 4);
    EXPECT_EQ(le32(b, 4), b.size() - 8);
}

TEST(WavWriter, HeaderMatchesTheDataWhileWritingAndAfterClose) {
    TempDir dir;
    const std::string path = dir.path() + "/out.wav";
    host::WavWriter w(path, 49'716, 2);
    std::vector<int16_t> chunk(2 * 1000);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = int16_t(i * 37 - 30000);
    for (int i = 0; i < 60; ++i) w.write(chunk.data(), 1000);  // 60,000 frames: past one second
    {
        // Before close the file has only its temporary name, and even then
        // (a run killed now) the header describes at least one second of
        // what is on disk and never more.
        EXPECT_FALSE(std::filesystem::exists(path));
        const std::vector<std::string> names = dir.files();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind(".out.wav.", 0), 0u) << names[0];
        const std::vector<uint8_t> b = slurp(dir / names[0]);
        ASSERT_GE(b.size(), 44u);
        EXPECT_GE(le32(b, 40), 49'716u * 4);
        EXPECT_LE(le32(b, 40) + 44, b.size());
        EXPECT_EQ(le32(b, 4), le32(b, 40) + 36);
    }
    w.close();
    EXPECT_EQ(dir.files(), std::vector<std::string>{"out.wav"});
    const std::vector<uint8_t> b = slurp(path);
    ASSERT_EQ(b.size(), 44u + 60'000u * 4);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le32(b, 20), 1u | 2u << 16);  // PCM, two channels
    EXPECT_EQ(le32(b, 24), 49'716u);
    EXPECT_EQ(le32(b, 28), 49'716u * 4);
    EXPECT_EQ(le32(b, 32), 4u | 16u << 16);  // block align 4, 16 bits
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), 60'000u * 4);
    // Little-endian samples, in order.
    EXPECT_EQ(int16_t(b[44] | b[45] << 8), chunk[0]);
    EXPECT_EQ(int16_t(b[46] | b[47] << 8), chunk[1]);
}

}  // namespace
