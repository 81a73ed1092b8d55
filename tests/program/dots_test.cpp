// The dot field: its movement rules (countdown cadence, wraps, the direction
// pattern, the start-up pre-roll) and its plotting on the planar screen
// (rows of both areas, plane and Read Map Select, drawing only on the
// background, erasing only dot colours).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "control/intro.h"
#include "control/start_up.h"
#include "effects/bounce.h"
#include "effects/dots.h"
#include "palette_tables.h"
#include "support/program_fixture.h"

namespace {

using Dots = std::array<uint16_t, kDotCount>;

Dots copy_of(const uint16_t (&a)[kDotCount]) {
    Dots d;
    std::copy(std::begin(a), std::end(a), d.begin());
    return d;
}
void restore(uint16_t (&a)[kDotCount], const Dots& d) { std::copy(d.begin(), d.end(), a); }

// The built-in tables as the program starts with them (taken before any test
// runs; every test puts them back).
const Dots kInitialX = copy_of(dot_x);
const Dots kInitialY = copy_of(dot_y);
// Stored 4-bit values, as the colour blob gives them (every whole run
// copies them in and scales them in place).
const std::vector<uint8_t> kStoredColours = palette_tables::all()[4].initial;

class DotFieldTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        restore(dot_x, kInitialX);
        restore(dot_y, kInitialY);
        restore(dot_previous_x, Dots{});
        restore(dot_row_offset, Dots{});
        previous_bounce = 0;
        std::memcpy(DotColours, kStoredColours.data(), sizeof DotColours);
        // What start-up writes before the pre-roll.
        set_dot_colours();
        preset_effects();
    }

    void TearDown() override {
        restore(dot_x, kInitialX);
        restore(dot_y, kInitialY);
        previous_bounce = 0;
        std::memcpy(DotColours, kStoredColours.data(), sizeof DotColours);
        ProgramTest::TearDown();
    }

    static void steps(int n) {
        for (int i = 0; i < n; ++i) step_dots();
    }

    // Every dot but the ones a test watches sits on one pixel out of the way
    // (lower-area row 199, x 316).
    static void park_all() {
        for (uint16_t i = 0; i < kDotCount; ++i) {
            dot_x[i] = 316;
            dot_y[i] = 359;
        }
    }

    uint8_t plane_byte(int plane, uint16_t offset) { return machine().vga.plane_byte(plane, offset); }
};

// ------------------------------------------------------------------ tables

TEST_F(DotFieldTest, BuiltInTablesFollowTheirRules) {
    for (uint16_t i = 0; i < kDotCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dot_x[i], i % 2 == 0 ? 5 * i : 375 - 5 * i);
        EXPECT_EQ(dot_speed[i], i % 10 + 1);
        EXPECT_GE(dot_y[i], 15);
        EXPECT_LE(dot_y[i], 359);
        EXPECT_EQ(dot_countdown[i], dot_speed[i]) << "set_dot_colours starts each countdown";
    }
    int at_320_or_more = 0;
    for (uint16_t x : kInitialX) at_320_or_more += x >= 320;
    EXPECT_EQ(at_320_or_more, 6);
}

TEST_F(DotFieldTest, PatternHasNoUpwardCodesAndOneMoreRightwardEntry) {
    int rightward = 0, leftward = 0;
    for (uint16_t j = 0; j < kDotPatternLength; ++j) {
        uint16_t c = DotPattern[j];
        EXPECT_TRUE(c == kDotsRight || c == kDotsLeft || c == kDotsDown || c == kDotsDownRight || c == kDotsDownLeft)
            << "entry " << j << " = " << c;
        rightward += c == kDotsRight || c == kDotsDownRight;
        leftward += c == kDotsLeft || c == kDotsDownLeft;
    }
    EXPECT_EQ(rightward, 159);
    EXPECT_EQ(leftward, 158);
    EXPECT_EQ(DotPattern[0], kDotsRight);
    EXPECT_EQ(DotPattern[153], kDotsRight);
    EXPECT_EQ(DotPattern[154], kDotsDownRight);
    EXPECT_EQ(DotPattern[160], kDotsLeft);
    EXPECT_EQ(DotPattern[313], kDotsLeft);
    EXPECT_EQ(DotPattern[320], kDotsRight);
}

TEST_F(DotFieldTest, ColoursGoToDac59To61) {
    scale_dot_colours();  // as start-up leaves them
    const auto before = machine().vga.dac();
    set_dot_colours();

    const auto& dac = machine().vga.dac();
    const std::array<uint8_t, 9> expected = {60, 52, 60, 48, 40, 48, 36, 28, 36};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(dac[59 * 3 + k], expected[k]) << k;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(dac[58 * 3 + k], before[58 * 3 + k]) << "entry 58 is not the dots'";
        EXPECT_EQ(dac[62 * 3 + k], before[62 * 3 + k]) << "entry 62 is not the dots'";
    }
}

// ------------------------------------------------------------------ movement

TEST_F(DotFieldTest, PreRollMovesOnlyRightAndEndsAtKnownPlaces) {
    steps(200);
    for (uint16_t i = 0; i < kDotCount; ++i) EXPECT_EQ(dot_y[i], kInitialY[i]) << "dot " << i;
    const std::array<std::pair<int, uint16_t>, 6> expected = {
        {{0, 200}, {1, 470}, {2, 210}, {3, 410}, {6, 58}, {8, 106}}};
    for (auto [dot, x] : expected) EXPECT_EQ(dot_x[dot], x) << "dot " << dot;
    EXPECT_EQ(dot_step_count, 1);
    EXPECT_EQ(dot_pattern_index, 51);
    EXPECT_EQ(dot_direction, 1);
    for (uint16_t i = 0; i < kDotCount; ++i) {
        EXPECT_EQ(dot_previous_x[i], 0);
        EXPECT_EQ(dot_row_offset[i], 0);
    }
}

// Speed s: a move every s / gcd(s, 3) steps, the first at that step, all
// dots of one speed together; and the colour of the speed.
struct Cadence {
    uint16_t speed;
    int every;
    uint8_t colour;
};
constexpr Cadence kCadences[] = {
    {1, 1, 59}, {2, 2, 59}, {3, 1, 60}, {4, 4, 60}, {5, 5, 61},
    {6, 2, 61}, {7, 7, 61}, {8, 8, 61}, {9, 3, 61}, {10, 10, 61},
};

TEST_F(DotFieldTest, EachSpeedMovesOnItsOwnCadence) {
    // The first 615 steps all go right, one pixel per move.
    constexpr int kSteps = 280;
    Dots before = copy_of(dot_x);
    for (int step = 1; step <= kSteps; ++step) {
        step_dots();
        for (uint16_t i = 0; i < kDotCount; ++i) {
            const Cadence& c = kCadences[dot_speed[i] - 1];
            uint16_t expected = before[i];
            if (step % c.every == 0) expected = expected == 319 ? 0 : uint16_t(expected + 1);
            ASSERT_EQ(dot_x[i], expected) << "dot " << i << " speed " << c.speed << " step " << step;
            before[i] = dot_x[i];
        }
    }
}

TEST_F(DotFieldTest, EachSpeedHasItsColour) {
    enter_split_mode();
    park_all();
    // Dots 0-9 have speeds 1-10; each on a pixel of its own in the lower area.
    for (uint16_t i = 0; i < 10; ++i) {
        dot_x[i] = uint16_t(10 + 7 * i);
        dot_y[i] = 200;
    }
    draw_dots();
    for (uint16_t i = 0; i < 10; ++i) {
        EXPECT_EQ(pixel(10 + 7 * i, 40), kCadences[dot_speed[i] - 1].colour) << "speed " << dot_speed[i];
    }
}

// One step of each direction code, every dot moving on every step.
struct DirectionCase {
    uint16_t code;
    int dx, dy;
};
constexpr DirectionCase kDirections[] = {
    {1, 1, 0}, {2, -1, 0}, {3, 0, -1}, {4, 0, 1}, {5, 1, -1}, {6, -1, -1}, {7, 1, 1}, {8, -1, 1}, {0, 0, 0}, {9, 0, 0},
};

// Dots of speed 1 (0, 10, ... 50) move on every step: each of the step's
// three countdown passes finds 0, reloads 1 and counts it down to 0 again.
constexpr uint16_t kEveryStepDots[] = {0, 10, 20, 30, 40, 50};

TEST_F(DotFieldTest, DirectionCodesRunTheirShifters) {
    for (const DirectionCase& d : kDirections) {
        SCOPED_TRACE(d.code);
        for (uint16_t i = 0; i < kDotCount; ++i) {
            dot_x[i] = 100;
            dot_y[i] = 100;
        }
        dot_direction = d.code;
        dot_step_count = 0;  // no change of direction in this step
        step_dots();
        for (uint16_t i : kEveryStepDots) {
            EXPECT_EQ(dot_x[i], 100 + d.dx) << "dot " << i;
            EXPECT_EQ(dot_y[i], 100 + d.dy) << "dot " << i;
        }
    }
}

TEST_F(DotFieldTest, ShiftersWrapAtTheEdges) {
    struct Wrap {
        uint16_t direction;
        uint16_t x, y, x_after, y_after;
    };
    const Wrap wraps[] = {
        {kDotsRight, 319, 100, 0, 100},
        {kDotsRight, 318, 100, 319, 100},
        {kDotsLeft, 0, 100, 319, 100},
        {kDotsLeft, 1, 100, 0, 100},
        {kDotsDown, 50, 359, 50, 15},
        {kDotsDown, 50, 358, 50, 359},
        // The upward wrap lands on the bottom line the downward one keeps.
        {kDotsUp, 50, 15, 50, 359},
        {kDotsUp, 50, 16, 50, 15},
        {kDotsDownRight, 319, 359, 0, 15},
        {kDotsUpLeft, 0, 15, 319, 359},
        // A dot beyond the right edge is not folded back by the shifters.
        {kDotsRight, 470, 100, 471, 100},
    };
    for (const Wrap& w : wraps) {
        dot_x[0] = w.x;  // speed 1: moves on every step
        dot_y[0] = w.y;
        dot_x[6] = 319;  // speed 7: a countdown of 7 only falls by 3
        dot_y[6] = 359;
        dot_countdown[6] = 7;
        dot_direction = w.direction;
        dot_step_count = 0;
        step_dots();
        EXPECT_EQ(dot_x[0], w.x_after) << w.x << "," << w.y;
        EXPECT_EQ(dot_y[0], w.y_after) << w.x << "," << w.y;
        EXPECT_EQ(dot_x[6], 319) << "a dot whose countdown is not 0 stays";
        EXPECT_EQ(dot_y[6], 359);
        EXPECT_EQ(dot_countdown[6], 4);
    }
}

TEST_F(DotFieldTest, PatternTurnsAtStep616AndRepeatsEvery1284Steps) {
    // Dot 0 (speed 1) moves on every step, so its y shows each downward step.
    int first_turn = 0;
    for (int step = 1; step <= 1284; ++step) {
        uint16_t y = dot_y[0];
        step_dots();
        if (!first_turn && dot_y[0] != y) first_turn = step;
    }
    EXPECT_EQ(first_turn, 616);
    // 48 downward steps per cycle (two turns of 24), the field state back to
    // its start.
    EXPECT_EQ(dot_y[0], kInitialY[0] + 48);
    EXPECT_EQ(dot_step_count, 1);
    EXPECT_EQ(dot_pattern_index, 1);
    EXPECT_EQ(dot_direction, 1);
    // Net drift right: one entry (four steps) more to the right than left.
    EXPECT_EQ(dot_x[0], kInitialX[0] + 4);
}

TEST_F(DotFieldTest, Dot11ComesBackOnScreenAtStep1254AndTheOthersNever) {
    const int wide[] = {1, 3, 5, 7, 9};
    int reached = 0;
    for (int step = 1; step <= 5 * 1284; ++step) {
        step_dots();
        if (!reached) {
            if (dot_x[11] == 319)
                reached = step;
            else
                ASSERT_GE(dot_x[11], 320) << "step " << step;
        } else {
            ASSERT_LT(dot_x[11], 320) << "step " << step;
        }
        for (int d : wide) ASSERT_GE(dot_x[d], 320) << "dot " << d << " step " << step;
    }
    EXPECT_EQ(reached, 1254);
}

TEST_F(DotFieldTest, MoveDotsRemembersXThenSteps) {
    steps(200);
    Dots before = copy_of(dot_x);
    move_dots();
    EXPECT_EQ(copy_of(dot_previous_x), before);
    EXPECT_NE(copy_of(dot_x), before);
    EXPECT_EQ(dot_step_count, 2);
    EXPECT_TRUE(machine().interrupts_enabled());
}

// ------------------------------------------------------------------ plotting

TEST_F(DotFieldTest, DotPastTheRightEdgeLandsRowsLower) {
    enter_split_mode();
    park_all();
    dot_x[0] = 470;
    dot_y[0] = 235;
    draw_dots();
    EXPECT_EQ(dot_row_offset[0], 75 * 80);
    // Lower-area row 76, x 150: plane offset 6,117 in plane 2.
    EXPECT_EQ(pixel(150, 76), 59);
    EXPECT_EQ(plane_byte(2, 6117), 59);
    EXPECT_EQ(pixel(470 % 320, 75), 0) << "not folded back onto its own row";
    for (int plane : {0, 1, 3}) EXPECT_EQ(plane_byte(plane, 6117), 0) << "plane " << plane;
}

TEST_F(DotFieldTest, RowFollowsTheAreaAndTheBounce) {
    enter_split_mode();
    struct Placement {
        uint16_t y, bounce;
        int row;
    };
    const Placement cases[] = {
        {161, 0, 1},     {359, 73, 199},          {200, 46, 40},   {160, 0, 429},
        {160, 100, 529}, {15, 46, 15 + 269 + 46}, {100, 100, 469},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.y);
        park_all();
        dot_x[3] = 33;  // speed 4: colour 60
        dot_y[3] = c.y;
        previous_bounce = c.bounce;
        draw_dots();
        EXPECT_EQ(dot_row_offset[3], c.row * 80);
        EXPECT_EQ(pixel(33, c.row), 60);
        // Next frame: erased where it was, wherever it goes next.
        dot_previous_x[3] = 33;
        dot_y[3] = 359;
        dot_x[3] = 316;
        draw_dots();
        EXPECT_EQ(pixel(33, c.row), 0);
    }
}

TEST_F(DotFieldTest, PlotDrawsOnlyOnBackgroundAndErasesOnlyDotColours) {
    enter_split_mode();
    constexpr uint16_t kX = 41;  // plane 1, byte column 10
    constexpr int kRow = 50;     // lower area: y 210
    const uint16_t at = kRow * 80 + 10;
    struct Case {
        uint8_t under;
        uint8_t after_draw, after_erase;
    };
    const Case cases[] = {
        {0, 61, 0}, {58, 58, 58}, {59, 59, 0}, {60, 60, 0}, {61, 61, 0}, {62, 62, 62}, {130, 130, 130}, {255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.under));
        park_all();
        restore(dot_previous_x, Dots{});
        restore(dot_row_offset, Dots{});
        dot_x[4] = kX;  // speed 5: colour 61
        dot_y[4] = 210;
        machine().vga.set_plane_byte(1, at, c.under);
        draw_dots();
        EXPECT_EQ(pixel(kX, kRow), c.after_draw);
        // The next frame erases there and draws the dot elsewhere.
        machine().vga.set_plane_byte(1, at, c.under);
        dot_previous_x[4] = kX;
        dot_x[4] = 316;
        dot_y[4] = 359;
        draw_dots();
        EXPECT_EQ(pixel(kX, kRow), c.after_erase);
    }
}

TEST_F(DotFieldTest, PlotReadsThePlaneOfItsPixel) {
    enter_split_mode();
    park_all();
    // The neighbours in the same byte column hold other colours; the dot's own
    // plane is background, so the dot is drawn and they stay.
    const uint16_t at = 20 * 80 + 5;
    for (int plane : {0, 1, 3}) machine().vga.set_plane_byte(plane, at, 130);
    dot_x[0] = 22;   // speed 1: colour 59; plane 2, byte column 5
    dot_y[0] = 180;  // lower-area row 20
    draw_dots();
    EXPECT_EQ(plane_byte(2, at), 59);
    for (int plane : {0, 1, 3}) EXPECT_EQ(plane_byte(plane, at), 130) << "plane " << plane;
    // And a dot colour in a neighbour is not what erase looks at.
    machine().vga.set_plane_byte(2, at, 0);
    machine().vga.set_plane_byte(3, at, 60);
    dot_previous_x[0] = 22;
    dot_x[0] = 316;
    dot_y[0] = 359;
    draw_dots();
    EXPECT_EQ(plane_byte(3, at), 60);
}

TEST_F(DotFieldTest, TwoDotsOnOnePixel) {
    enter_split_mode();
    park_all();
    // Dot 2 (speed 3, colour 60) and dot 4 (speed 5, colour 61) share a pixel.
    dot_x[2] = dot_x[4] = 123;
    dot_y[2] = dot_y[4] = 250;
    draw_dots();
    EXPECT_EQ(pixel(123, 90), 60) << "the lower-numbered dot is drawn";
    // Next frame both have moved on: the pixel is cleared once and each is drawn.
    dot_previous_x[2] = dot_previous_x[4] = 123;
    dot_x[2] = 124;
    dot_x[4] = 125;
    draw_dots();
    EXPECT_EQ(pixel(123, 90), 0);
    EXPECT_EQ(pixel(124, 90), 60);
    EXPECT_EQ(pixel(125, 90), 61);
}

TEST_F(DotFieldTest, DotMovingOntoAPixelAnotherDotLeavesIsDrawn) {
    enter_split_mode();
    park_all();
    dot_y[1] = dot_y[2] = 250;
    dot_x[1] = 130;
    dot_x[2] = 123;
    draw_dots();
    // Dot 1 moves onto dot 2's pixel while dot 2 moves on: every erase comes
    // before any draw, so dot 1 finds its pixel cleared.
    dot_previous_x[1] = 130;
    dot_previous_x[2] = 123;
    dot_x[1] = 123;
    dot_x[2] = 124;
    draw_dots();
    EXPECT_EQ(pixel(123, 90), 59);
    EXPECT_EQ(pixel(124, 90), 60);
    EXPECT_EQ(pixel(130, 90), 0);
}

TEST_F(DotFieldTest, DotArrivingWhereAHigherNumberedDotStaysIsDrawn) {
    enter_split_mode();
    park_all();
    // Dot 5 (speed 6, colour 61) sits on lower-area row 90, x 123 (and
    // again in the upper area, rows follow the bounce); dot 0 (speed 1,
    // colour 59) arrives on the same pixel while dot 5 stays: as if both
    // were erased and drawn in index order, dot 0 shows.
    for (uint16_t y : {250, 100}) {
        previous_bounce = 20;
        const int row = y > 160 ? y - 160 : y + 269 + 20;
        dot_x[5] = 123;
        dot_y[5] = dot_y[0] = y;
        dot_x[0] = 130;
        draw_dots();
        ASSERT_EQ(pixel(123, row), 61);
        dot_previous_x[0] = 130;
        dot_previous_x[5] = 123;
        dot_x[0] = 123;
        draw_dots();
        EXPECT_EQ(pixel(123, row), 59) << "y " << y;
        EXPECT_EQ(pixel(130, row), 0) << "y " << y;
        // Dot 0 moves on; dot 5 is still there and shows again.
        dot_previous_x[0] = 123;
        dot_x[0] = 124;
        draw_dots();
        EXPECT_EQ(pixel(123, row), 61) << "y " << y;
        EXPECT_EQ(pixel(124, row), 59) << "y " << y;
        dot_previous_x[0] = 124;
        dot_x[0] = 316;
        dot_y[0] = 359;
        draw_dots();
        dot_previous_x[0] = 316;
    }
}

// Crowds of dots that meet, part and land on each other's last pixels, over
// bytes of every kind: after each frame the planes hold exactly what erasing
// every dot at its last place and then drawing every dot in index order
// leaves (the rule of the field, computed here on a copy of the planes).
struct Crowd {
    const char* name;
    uint32_t seed;
    uint16_t crowded;      // dots inside the window; the rest anywhere on the field
    uint16_t left, width;  // the window's x range
    uint16_t top, height;  // and its y range (15-359)
    uint16_t bounce;
};
constexpr Crowd kCrowds[] = {
    {"AllOnAFewPixelsBelow", 1, kDotCount, 120, 3, 250, 2, 0},
    {"HalfOnARowAbove", 2, 30, 40, 12, 100, 1, 17},
    {"SomeAcrossTheAreaLine", 3, 20, 200, 6, 157, 6, 3},
    {"SomePastTheRightEdge", 4, 25, 316, 8, 300, 3, 0},
    {"FewSpreadOut", 5, 4, 0, 320, 15, 345, 40},
    // x so far right that lower-area rows run on into the upper area's.
    {"FarPastTheRightEdgeBelow", 6, 20, 13000, 600, 350, 10, 10},
};

class DotCrowdTest : public DotFieldTest, public ::testing::WithParamInterface<Crowd> {};

TEST_P(DotCrowdTest, EachFrameLeavesTheEraseAllThenDrawAllPicture) {
    const Crowd& c = GetParam();
    enter_split_mode();
    std::mt19937 random(c.seed);
    auto pick = [&](uint16_t from, uint16_t count) { return uint16_t(from + random() % count); };
    previous_bounce = c.bounce;
    auto row_of = [](uint16_t y) { return y > 160 ? y - 160 : y + 269 + previous_bounce; };
    auto place = [&](uint16_t i) {
        const bool crowded = i < c.crowded;
        dot_x[i] = crowded ? pick(c.left, c.width) : pick(0, 320);
        dot_y[i] = crowded ? pick(c.top, c.height) : pick(15, 345);
    };
    // The bytes under the window: background, dot colours, and others (text).
    constexpr uint8_t kBytes[] = {0, 0, 0, 59, 60, 61, 100};
    for (uint16_t y = c.top; y < c.top + c.height; ++y) {
        for (uint16_t x = c.left; x < c.left + c.width + 4; ++x) {
            machine().vga.set_plane_byte(x & 3, uint16_t(row_of(y) * 80 + x / 4), kBytes[random() % 7]);
        }
    }
    for (uint16_t i = 0; i < kDotCount; ++i) {
        place(i);
        dot_previous_x[i] = dot_x[i];
        dot_row_offset[i] = uint16_t(row_of(dot_y[i]) * 80);
    }
    using Planes = std::array<std::array<uint8_t, 0x10000>, 4>;
    auto planes_now = [&] {
        auto p = std::make_unique<Planes>();
        for (int plane = 0; plane < 4; ++plane) {
            for (uint32_t a = 0; a < 0x10000; ++a) (*p)[plane][a] = plane_byte(plane, uint16_t(a));
        }
        return p;
    };
    for (int frame = 0; frame < 30; ++frame) {
        // Some dots move by a pixel either way, some jump within the crowd,
        // some stay; the bounce moves the upper area's rows now and then.
        for (uint16_t i = 0; i < kDotCount; ++i) {
            dot_previous_x[i] = dot_x[i];
            switch (random() % 4) {
            case 0: break;
            case 1: dot_x[i] = uint16_t(dot_x[i] + 1); break;
            case 2: dot_x[i] = uint16_t(dot_x[i] - (dot_x[i] > 0)); break;
            default: place(i); break;
            }
        }
        if (frame % 7 == 3) previous_bounce = uint16_t(previous_bounce + 1);
        auto expected = planes_now();
        auto at = [&](uint16_t offset, uint16_t x) -> uint8_t& { return (*expected)[x & 3][uint16_t(offset + x / 4)]; };
        for (uint16_t i = 0; i < kDotCount; ++i) {
            uint8_t& b = at(dot_row_offset[i], dot_previous_x[i]);
            if (b >= 59 && b <= 61) b = 0;
        }
        for (uint16_t i = 0; i < kDotCount; ++i) {
            uint8_t& b = at(uint16_t(row_of(dot_y[i]) * 80), dot_x[i]);
            if (b == 0) b = dot_speed[i] <= 2 ? 59 : dot_speed[i] <= 4 ? 60 : 61;
        }
        draw_dots();
        auto got = planes_now();
        for (int plane = 0; plane < 4; ++plane) {
            for (uint32_t a = 0; a < 0x10000; ++a) {
                ASSERT_EQ((*got)[plane][a], (*expected)[plane][a])
                    << "frame " << frame << ", plane " << plane << ", address " << a;
            }
        }
        for (uint16_t i = 0; i < kDotCount; ++i) {
            ASSERT_EQ(dot_row_offset[i], uint16_t(row_of(dot_y[i]) * 80)) << "dot " << i;
        }
    }
    EXPECT_TRUE(machine().interrupts_enabled());
}

INSTANTIATE_TEST_SUITE_P(Crowds, DotCrowdTest, ::testing::ValuesIn(kCrowds),
                         [](const ::testing::TestParamInfo<Crowd>& info) { return info.param.name; });

TEST_F(DotFieldTest, DotUnderLogoOrTextIsNeitherDrawnNorErasing) {
    enter_split_mode();
    park_all();
    // A text pixel (colour 100) in the lower area and a logo pixel (colour 130)
    // in the upper area under two dots.
    machine().vga.set_plane_byte(77 % 4, uint16_t(45 * 80 + 77 / 4), 100);
    dot_x[0] = 77;
    dot_y[0] = 205;  // row 45
    previous_bounce = 46;
    const int logo_row = 90 + 269 + 46;
    machine().vga.set_plane_byte(210 % 4, uint16_t(logo_row * 80 + 210 / 4), 130);
    dot_x[1] = 210;
    dot_y[1] = 90;
    draw_dots();
    EXPECT_EQ(pixel(77, 45), 100);
    EXPECT_EQ(pixel(210, logo_row), 130);
    // The next frame's erase leaves both bytes alone.
    dot_previous_x[0] = 77;
    dot_previous_x[1] = 210;
    dot_x[0] = 78;
    dot_x[1] = 211;
    draw_dots();
    EXPECT_EQ(pixel(77, 45), 100);
    EXPECT_EQ(pixel(210, logo_row), 130);
    EXPECT_EQ(pixel(78, 45), 59);
    EXPECT_EQ(pixel(211, logo_row), 59);
}

TEST_F(DotFieldTest, FirstFrameEraseTouchesNothing) {
    enter_split_mode();
    steps(200);
    // Offset 0, plane 0 is where every dot "was" before the first frame.
    machine().vga.set_plane_byte(0, 0, 61 + 1);
    draw_dots();
    EXPECT_EQ(plane_byte(0, 0), 62);
    // Dot 0 after the pre-roll: x 200, y 215, lower-area row 55.
    EXPECT_EQ(pixel(200, 55), 59);
    EXPECT_TRUE(machine().interrupts_enabled());
}

// ------------------------------------------------------------------ a whole run

struct ShownDot {
    int x, line;
    uint8_t colour;
};

std::vector<ShownDot> dots_in(const pc::Frame& f) {
    std::vector<ShownDot> shown;
    for (int line = 0; line < pc::Frame::kHeight; ++line) {
        for (int x = 0; x < pc::Frame::kWidth; ++x) {
            uint8_t c = f.pixels[line * pc::Frame::kWidth + x];
            if (c >= 59 && c <= 61) shown.push_back({x, line, c});
        }
    }
    return shown;
}

bool shows(const std::vector<ShownDot>& shown, ShownDot d) {
    return std::any_of(shown.begin(), shown.end(),
                       [&](const ShownDot& s) { return s.x == d.x && s.line == d.line && s.colour == d.colour; });
}

TEST_F(DotFieldTest, TheRunShowsTheFieldAfterItsPreRoll) {
    // A dot at y is on screen line y + 1 in either area once the bounce runs.
    constexpr uint64_t kFrames = 40;
    std::vector<pc::Frame> seen;
    machine().on_frame = [&](const pc::Frame& f) {
        seen.push_back(f);
        if (f.number == kFrames) machine().keyboard.receive(0x39);
    };
    try {
        program_entry();
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 0);
    }
    size_t first = 0;
    while (first < seen.size() && dots_in(seen[first]).empty()) ++first;
    ASSERT_LT(first + 3, seen.size()) << "no frame shows a dot";

    // The first frame shows the positions after 200 steps.
    const std::vector<ShownDot> at_200 = dots_in(seen[first]);
    EXPECT_TRUE(shows(at_200, {200, 216, 59})) << "dot 0: x 200, y 215";
    EXPECT_TRUE(shows(at_200, {150, 237, 59})) << "dot 1: x 470, y 235, a row lower";
    EXPECT_TRUE(shows(at_200, {210, 256, 60})) << "dot 2: x 210, y 255";
    // The first two frames of the run show the lower area's top in the upper
    // area too (start address 0); from the third on, after 202 steps, the
    // upper area bounces and each dot is seen once.
    const std::vector<ShownDot> shown = dots_in(seen[first + 2]);
    EXPECT_TRUE(shows(shown, {202, 216, 59})) << "dot 0 after two more moves";
    // (Dot 3, at x 410 and y 30, is behind the logo in this frame.)
    EXPECT_TRUE(shows(shown, {131, 52, 61})) << "dot 5: x 451, y 50, upper area";
    EXPECT_GE(shown.size(), 40u);
    EXPECT_LE(shown.size(), 59u);
    // The DAC shows the dot colours scaled to 6 bits.
    const auto& dac = seen[first + 2].dac;
    EXPECT_EQ(dac[59 * 3], 60);
    EXPECT_EQ(dac[61 * 3 + 1], 28);
}

}  // namespace
