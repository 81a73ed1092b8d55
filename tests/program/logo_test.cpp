// The logo and the emblem: their colours in the DAC, where each picture pixel
// lands in the planes, what is written for a zero.
#include <gtest/gtest.h>

#include <vector>

#include "control/start_up.h"
#include "display/palette.h"
#include "effects/logo.h"
#include "palette_tables.h"
#include "support/program_fixture.h"

namespace {

constexpr int kTgaPixels = 786;
constexpr int kLogoWidth = 320, kLogoHeight = 106;

class LogoTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        palette_tables::restore();
        enter_split_mode();
    }
    void TearDown() override {
        palette_tables::restore();
        ProgramTest::TearDown();
    }

    std::array<int, 3> dac(int index) {
        const auto& d = machine().vga.dac();
        return {d[index * 3], d[index * 3 + 1], d[index * 3 + 2]};
    }
    void fill_planes(uint8_t v) {
        for (int p = 0; p < 4; ++p)
            for (int o = 0; o < 65536; ++o) machine().vga.set_plane_byte(p, uint16_t(o), v);
    }
    uint8_t plane(int p, int offset) { return machine().vga.plane_byte(p, uint16_t(offset)); }

    // A logo file of blank pixels (the header is never read).
    static std::vector<uint8_t> blank_logo() { return std::vector<uint8_t>(kTgaPixels + kLogoWidth * kLogoHeight); }
};

TEST_F(LogoTest, LogoColoursReachTheDacScaled) {
    hw::out8(0x3C8, 120);
    for (int i = 0; i < 34 * 3; ++i) hw::out8(0x3C9, 63);
    load_colour_tables();
    set_logo_colours();
    EXPECT_EQ(dac(121), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(dac(122), (std::array<int, 3>{0, 16, 0}));
    EXPECT_EQ(dac(124), (std::array<int, 3>{8, 20, 16}));
    EXPECT_EQ(dac(135), (std::array<int, 3>{48, 56, 60}));
    EXPECT_EQ(dac(136), (std::array<int, 3>{56, 56, 60}));
    EXPECT_EQ(dac(137), (std::array<int, 3>{0, 60, 60}));
    for (int i = 138; i <= 152; ++i) EXPECT_EQ(dac(i), (std::array<int, 3>{60, 60, 60})) << i;
    EXPECT_EQ(dac(120), (std::array<int, 3>{63, 63, 63})) << "untouched";
    EXPECT_EQ(dac(153), (std::array<int, 3>{63, 63, 63})) << "untouched";
    EXPECT_TRUE(machine().interrupts_enabled());
}

TEST_F(LogoTest, PicturePixelsLandPlaneByPlaneInOneRun) {
    struct Case {
        int px, py, v;
        int plane, offset;  // where it lands
        int written;
    };
    const Case cases[] = {
        {3, 3, 5, 3, 29682, 126},                     // x 11 of row 371
        {311, 0, 7, 3, 29519, 128},                   // x 319 of row 368
        {0, 0, 1, 0, 29442, 122},                     // x 8 of row 368
        {312, 0, 9, 0, 29520, 130},                   // past the row end: x 0 of row 369
        {319, 105, 14, 3, 37921, 135},                // the last byte of the run (row 474, byte column 1)
        {100, 50, 200, 0, (368 + 50) * 80 + 27, 65},  // v + 121 in 8 bits
    };
    std::vector<uint8_t> logo = blank_logo();
    for (const Case& c : cases) logo[kTgaPixels + c.py * kLogoWidth + c.px] = uint8_t(c.v);
    load_blob(hw::blob::LogoImage, logo);
    fill_planes(0x33);
    draw_logo();
    int written = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(plane(c.plane, c.offset), c.written) << "picture (" << c.px << ", " << c.py << ")";
    }
    for (int p = 0; p < 4; ++p)
        for (int o = 0; o < 65536; ++o) written += plane(p, o) != 0x33;
    EXPECT_EQ(written, int(std::size(cases))) << "zero pixels leave the video bytes alone";
    EXPECT_TRUE(machine().interrupts_enabled());
}

TEST_F(LogoTest, BuiltInLogoUsesItsShadesInsideItsBox) {
    draw_logo();
    int drawn = 0;
    for (int row = 0; row < 600; ++row)
        for (int x = 0; x < 320; ++x) {
            const uint8_t v = pixel(x, row);
            if (v == 0) continue;
            ++drawn;
            ASSERT_GE(v, 122) << x << ", " << row;
            ASSERT_LE(v, 135) << x << ", " << row;
            ASSERT_GE(row, 371);
            ASSERT_LE(row, 471);
            ASSERT_GE(x, 11);
            ASSERT_LE(x, 302);
        }
    EXPECT_GT(drawn, 5000);
}

TEST_F(LogoTest, EmblemWritesEveryByteAndItsOwnColours) {
    fill_planes(0x33);
    hw::out8(0x3C8, 168);
    for (int i = 0; i < 8 * 3; ++i) hw::out8(0x3C9, 63);
    // Every pixel its own value (none the fill's 33h), so a pixel drawn from
    // the wrong place shows.
    std::vector<uint8_t> emblem(kEmblemWidth * kEmblemHeight);
    for (size_t i = 0; i < emblem.size(); ++i) emblem[i] = uint8_t(i % kEmblemWidth == kEmblemWidth - 1 ? 0 : 0x80 + i);
    load_blob(hw::blob::EmblemImage, emblem);
    draw_emblem();
    EXPECT_EQ(plane(1, 18794), emblem[0]) << "top left: x 297, row 234";
    EXPECT_EQ(plane(3, 19119), emblem[4 * 24 + 22]) << "bottom row, column 22: x 319, row 238";
    for (int y = 0; y < 5; ++y) {
        for (int c = 0; c < 23; ++c) ASSERT_EQ(pixel(297 + c, 234 + y), emblem[size_t(y * 24 + c)]) << c << ", " << y;
        EXPECT_EQ(pixel(0, 235 + y), 0) << "column 23 lands on x 0 of row " << 235 + y;
        EXPECT_EQ(pixel(296, 234 + y), 0x33);
        EXPECT_EQ(pixel(1, 235 + y), 0x33);
    }
    int written = 0;
    for (int p = 0; p < 4; ++p)
        for (int o = 0; o < 65536; ++o) written += plane(p, o) != 0x33;
    EXPECT_EQ(written, 120) << "zeros are written too";
    EXPECT_EQ(dac(169), (std::array<int, 3>{52, 60, 52}));
    EXPECT_EQ(dac(174), (std::array<int, 3>{32, 40, 32}));
    EXPECT_EQ(dac(168), (std::array<int, 3>{63, 63, 63}));
    EXPECT_EQ(dac(175), (std::array<int, 3>{63, 63, 63}));
    EXPECT_EQ(EmblemColours[0], 13) << "the table itself stays unscaled";
    EXPECT_TRUE(machine().interrupts_enabled());
}

}  // namespace
