// The bounce of the upper area, the raster line that rides on its first shown
// row, and the two frame lines around the scroller strip.
#include <gtest/gtest.h>

#include <vector>

#include "control/start_up.h"
#include "display/screen.h"
#include "effects/bounce.h"
#include "support/program_fixture.h"

namespace {

class BounceTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        enter_split_mode();
        preset_effects();
        // What a run starts with at zero.
        bounce_value = 0;
        previous_bounce = 0;
        raster_line_offset = 0;
    }
    void TearDown() override {
        bounce_position = bounce_value = previous_bounce = start_address = raster_line_offset = 0;
        ProgramTest::TearDown();
    }

    bool row_is_raster_line(int row) const {
        for (int x = 0; x < 320; ++x)
            if (pixel(x, row) != 175 + x / 4) return false;
        return true;
    }
};

TEST_F(BounceTest, ValuesOfTheFirst52Frames) {
    const int expected[52] = {100, 99, 98, 97, 96, 95, 94, 93, 92, 91, 90, 88, 86, 84,  82,  80, 77, 74,
                              71,  68, 64, 60, 56, 51, 46, 46, 51, 56, 60, 64, 68, 71,  74,  77, 80, 82,
                              84,  86, 88, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 100, 99};
    int before = 0;
    for (int frame = 1; frame <= 52; ++frame) {
        step_bounce();
        ASSERT_EQ(bounce_value, expected[frame - 1]) << "frame " << frame;
        ASSERT_EQ(previous_bounce, before) << "frame " << frame;
        ASSERT_EQ(start_address, (268 + expected[frame - 1]) * 80) << "frame " << frame;
        before = bounce_value;
    }
    EXPECT_EQ(bounce_position, 2);
    EXPECT_TRUE(machine().interrupts_enabled());
}

// The frame loop's part of it: the start address of the previous pass, the
// raster line, the bounce. Each picture is the one scanned out while its pass
// draws.
TEST_F(BounceTest, RasterLineStaysOnScanLineZeroAndIsErasedBehindItself) {
    unblank_display();
    std::vector<pc::Frame> pictures;
    std::vector<int> drawn_on;  // previous_bounce as each pass drew
    wait_retrace();
    for (int pass = 1; pass <= 80; ++pass) {
        set_start_address(start_address);
        step_raster_line();
        drawn_on.push_back(previous_bounce);
        // Exactly one row of the bouncing rows holds the line: the one of
        // this pass, even when previous_bounce repeats (46, 46 and 100, 100).
        for (int row = 268; row <= 368; ++row)
            ASSERT_EQ(row_is_raster_line(row), row == 268 + previous_bounce) << "pass " << pass << " row " << row;
        step_bounce();
        wait_retrace();
        pictures.push_back(frames.back());
    }
    for (int pass = 1; pass <= 80; ++pass) {
        const pc::Frame& f = pictures[pass - 1];
        for (int x = 0; x < 320; ++x) {
            const uint8_t line0 = f.pixels[x], line1 = f.pixels[320 + x];
            if (pass <= 2) {
                ASSERT_EQ(line0, 0) << "pass " << pass << ": the upper area still shows rows 0-160";
            } else {
                ASSERT_EQ(line0, 175 + x / 4) << "pass " << pass << " x " << x;
                ASSERT_EQ(line1, 0) << "pass " << pass << " x " << x << ": nothing left of an earlier line";
            }
        }
    }
    // Both places where the drawing row repeats were met.
    int repeats = 0;
    for (size_t i = 3; i < drawn_on.size(); ++i) repeats += drawn_on[i] == drawn_on[i - 1];
    EXPECT_GE(repeats, 3);
}

TEST_F(BounceTest, FrameLinesRunThroughTheCyclingColoursInOppositeOrders) {
    for (int p = 0; p < 4; ++p)
        for (int o = 0; o < 65536; ++o) machine().vga.set_plane_byte(p, uint16_t(o), 0x5A);
    draw_frame_lines();
    for (int x = 0; x < 320; ++x) {
        ASSERT_EQ(pixel(x, 215), 254 - x / 4) << x;
        ASSERT_EQ(pixel(x, 232), 175 + x / 4) << x;
    }
    EXPECT_EQ(pixel(0, 215), 254);
    EXPECT_EQ(pixel(319, 215), 175);
    int changed = 0;
    for (int p = 0; p < 4; ++p)
        for (int o = 0; o < 65536; ++o) changed += machine().vga.plane_byte(p, uint16_t(o)) != 0x5A;
    EXPECT_EQ(changed, 640) << "only rows 215 and 232";
}

}  // namespace
