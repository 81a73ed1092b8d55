// The palette tables and the two palette effects: scaling, blackening, the
// scroller fade (its cadence, its independent components, a set the table
// lacks) and the rainbow cycling (direction changes and both wraps).
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "control/start_up.h"
#include "display/palette.h"
#include "display/vga_ports.h"
#include "palette_tables.h"
#include "platform/hw.h"
#include "support/program_fixture.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

class PaletteTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        palette_tables::restore();
        enter_split_mode();
        load_colour_tables();
        preset_effects();
        cycle_frame_count = 0;
    }
    void TearDown() override {
        palette_tables::restore();
        ProgramTest::TearDown();
    }

    Rgb dac(int index) {
        const auto& d = machine().vga.dac();
        return {d[index * 3], d[index * 3 + 1], d[index * 3 + 2]};
    }
    static Rgb live(int k) {
        return {scroller_colours[k * 3], scroller_colours[k * 3 + 1], scroller_colours[k * 3 + 2]};
    }

    void fade(int calls) {
        for (int i = 0; i < calls; ++i) fade_scroller_colours();
    }

    static constexpr Rgb kBackground{4, 16, 12};  // (1, 4, 3) stored
};

// The rainbow as the cycling colours are meant to run, in stored units.
Rgb rainbow(int i) {
    const int j = i % 42;
    if (j < 14) return {14, 14 - j, j};
    if (j < 28) return {28 - j, j - 14, 14};
    return {j - 28, 14, 42 - j};
}

TEST(PaletteTables, HoldTheRainbowAndTheScrollerSetsAsStored) {
    palette_tables::restore();
    for (int i = 0; i < 126; ++i) {
        EXPECT_EQ((Rgb{CycleTable[i * 3], CycleTable[i * 3 + 1], CycleTable[i * 3 + 2]}), rainbow(i)) << i;
    }
    for (int s = 0; s < 6; ++s) {
        const uint8_t* set = ScrollerColourSets + s * 21;
        EXPECT_EQ((Rgb{set[0], set[1], set[2]}), (Rgb{1, 4, 3})) << "set " << s << " colour 0 is the strip";
    }
    for (int k = 0; k < 21; ++k) {
        EXPECT_EQ(ScrollerColourSets[5 * 21 + k], k % 3 == 0 ? 1 : k % 3 == 1 ? 4 : 3) << "set 5 is all background";
        EXPECT_EQ(scroller_colours[k], k % 3 == 0 ? 1 : k % 3 == 1 ? 4 : 3) << "the live colours start invisible";
    }
}

// The tables of the colour blob are copied in first: the emblem's as they
// are (scaled on their way to the DAC), the others scaled.
TEST_F(PaletteTest, LoadingScalesEveryTableOnceByFour) {
    for (const auto& t : palette_tables::all()) {
        for (size_t i = 0; i < t.size; ++i) {
            ASSERT_EQ(t.data[i], t.initial[i] * (t.scaled ? 4 : 1)) << "byte " << i << " of a table of " << t.size;
            ASSERT_LE(t.data[i], 60);
        }
    }
    for (uint8_t v : CycleTable) EXPECT_LE(v, 56);
}

TEST_F(PaletteTest, BlackPaletteClearsAllButTheLastEntry) {
    hw::out8(vga::kDacWriteIndex, 0);
    for (int i = 0; i < 256 * 3; ++i) hw::out8(vga::kDacData, uint8_t(1 + i % 63));
    black_palette();
    for (int i = 0; i < 255; ++i) ASSERT_EQ(dac(i), (Rgb{0, 0, 0})) << i;
    EXPECT_EQ(dac(255), (Rgb{1 + 765 % 63, 1 + 766 % 63, 1 + 767 % 63})) << "entry 255 keeps its value";
    EXPECT_TRUE(machine().interrupts_enabled());
}

TEST_F(PaletteTest, FadeSendsThePreviousValuesAndStepsEveryFourthCall) {
    scroller_colour_set = 4;  // grey: colour 1 is (15, 15, 15) -> (60, 60, 60)
    for (int call = 1; call <= 4; ++call) {
        fade(1);
        for (int k = 0; k < 7; ++k) ASSERT_EQ(dac(153 + k), kBackground) << "call " << call << " colour " << k;
        EXPECT_EQ(live(1), call < 4 ? kBackground : (Rgb{5, 17, 13})) << "after call " << call;
    }
    fade(1);
    EXPECT_EQ(dac(154), (Rgb{5, 17, 13})) << "the 5th call shows the step of the 4th";
    EXPECT_EQ(fade_frame_count, 1);
}

TEST_F(PaletteTest, FadeMovesEachComponentOnItsOwnUntilItsTarget) {
    scroller_colour_set = 4;
    // Colour 1 goes to (60, 60, 60): red 4 -> 60 is the longest fade there
    // is, 56 steps; green 16 -> 60 stops after 44 steps, blue 12 -> 60 after 48.
    fade(44 * 4);
    EXPECT_EQ(live(1), (Rgb{48, 60, 56}));
    fade(55 * 4 - 44 * 4 + 3);
    EXPECT_EQ(live(1), (Rgb{59, 60, 60})) << "223 calls: one step short";
    fade(1);
    EXPECT_EQ(live(1), (Rgb{60, 60, 60})) << "224 calls";
    fade(1);
    EXPECT_EQ(dac(154), (Rgb{60, 60, 60}));
    // Colour 6 of grey, (5, 5, 5) -> (20, 20, 20): red rises while green and
    // blue fall.
    EXPECT_EQ(live(6), (Rgb{20, 20, 20}));
    fade(400);
    EXPECT_EQ(live(1), (Rgb{60, 60, 60})) << "stays at the target";
}

TEST_F(PaletteTest, SetFiveFadesEveryColourBackToTheBackground) {
    scroller_colour_set = 0;
    fade(120);  // half way to purple
    scroller_colour_set = 5;
    for (int call = 0; call < 240; ++call) {
        fade(1);
        ASSERT_EQ(dac(153), kBackground) << "index 153 never moves";
    }
    for (int k = 0; k < 7; ++k) EXPECT_EQ(live(k), kBackground) << k;
    fade(1);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(dac(153 + k), kBackground) << k;
}

TEST_F(PaletteTest, ASetTheTableLacksHoldsTheColoursWhereTheyAre) {
    for (int16_t bad : {int16_t(6), int16_t(7), int16_t(255), int16_t(-1), int16_t(32767), int16_t(-32768)}) {
        palette_tables::restore();
        load_colour_tables();
        scroller_colour_set = 1;
        fade_frame_count = 0;
        fade(40);  // ten steps toward red
        std::array<Rgb, 7> before;
        for (int k = 0; k < 7; ++k) before[k] = live(k);
        scroller_colour_set = bad;
        fade(40);
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(live(k), before[k]) << "set " << bad << " colour " << k;
            EXPECT_EQ(dac(153 + k), before[k]) << "set " << bad << ": the DAC is still written";
        }
        scroller_colour_set = 1;
        fade(4);
        EXPECT_NE(live(1), before[1]) << "a valid set takes the fade on again";
    }
}

// The position shown by call n is cycle_position as the call finds it.
TEST_F(PaletteTest, CyclingRunsForwardThenBackwardFromThe300thCall) {
    std::vector<int> shown(1);  // shown[n] for call n, from 1
    for (int call = 1; call <= 900; ++call) {
        const int p = cycle_position;
        shown.push_back(p);
        cycle_colours();
        if (call == 1 || call == 42 || call == 43 || call == 300 || call == 305 || call == 306 || call == 307) {
            for (int i = 0; i < 80; ++i) {
                const Rgb want = rainbow(p + i);
                ASSERT_EQ(dac(175 + i), (Rgb{want.r * 4, want.g * 4, want.b * 4}))
                    << "call " << call << " index " << 175 + i;
            }
        }
    }
    // Calls 1-299: forward, 1, 2, ... 42, 1, 2 ... never 0.
    for (int n = 1; n <= 299; ++n) ASSERT_EQ(shown[n], (n - 1) % 42 + 1) << "call " << n;
    // Call 300 shows 6 and already moves backward: 5, 4 ... 1, 0, 42, 41 ...
    // (43 positions a period).
    for (int n = 300; n <= 599; ++n) ASSERT_EQ(shown[n], ((6 - (n - 300)) % 43 + 43) % 43) << "call " << n;
    EXPECT_EQ(shown[305], 1);
    EXPECT_EQ(shown[306], 0);
    EXPECT_EQ(shown[307], 42) << "0 and 42 show the same colours on consecutive frames";
    // Call 600 turns forward again.
    EXPECT_EQ(shown[600], 7);
    EXPECT_EQ(shown[601], 8);
    EXPECT_EQ(cycle_frame_count, 0) << "900 calls, three changes";
    EXPECT_EQ(cycle_direction, cycle_direction_code::backward);
    int highest = 0;
    for (int p : shown) highest = std::max(highest, p);
    EXPECT_EQ(highest, 42) << "entries 122-125 are never sent";
}

}  // namespace
