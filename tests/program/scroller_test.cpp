// The big scroller against the emulated PC, with small texts of our own and a
// test font in which every pixel of every glyph tells where it came from.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "display/palette.h"
#include "display/screen.h"
#include "effects/scroller.h"
#include "scroller_presets.h"
#include "support/program_fixture.h"

namespace {

// The tests expect this value in every empty pixel of the strip, and shown() adds it to each font
// value.
constexpr int kBackground = 153;
// Offset of the first glyph pixel in the font blob. The glyph table's entry for 'a' is checked
// against the same number near the end of the file.
constexpr int kFontPixels = 786;
constexpr int kFontWidth = 320;
constexpr int kFontHeight = 48;

// The order matters: a character's position is its glyph number, and the sheet holds 20 glyphs to
// a band. The 48 characters therefore fill two bands and 8 cells of a third. The glyph test
// compares this string with the program's own map.
const std::string kMap = "abcdefghijklmnopqrstuvwxyz0123456789.,-!?():* '~";

// Only for characters in kMap: for others find() returns npos, which becomes -1 here and is no
// glyph.
int glyph_of(char c) { return int(kMap.find(c)); }

// Font value of glyph i at column j, row r: never 0, so no glyph pixel looks
// like the background, and different for neighbouring columns and rows. Even
// the space has ink here, so a blank cell shows which glyph was drawn.
uint8_t font_value(int i, int j, int r) { return uint8_t(1 + (i * 256 + r * 16 + j) % 255); }
// The sum wraps at 256, but a font value of 1-255 can never bring it back to 153, so ink never
// equals the background. For the top left pixel of 'b', font_value is 1 + 256 % 255 = 2 and the
// screen shows 155.
uint8_t shown(int i, int j, int r) { return uint8_t(kBackground + font_value(i, j, r)); }

std::vector<uint8_t> test_font() {
    std::vector<uint8_t> f(kFontPixels + kFontWidth * kFontHeight, 0);
    for (int i = 0; i < int(kMap.size()); ++i) {
        // Glyph 20, 'u', gets left 0 and top 16, so its first pixel is at 786 + 320 * 16 = 5906.
        const int left = 16 * (i % 20), top = 16 * (i / 20);
        for (int r = 0; r < 16; ++r)
            for (int j = 0; j < 16; ++j) f[kFontPixels + kFontWidth * (top + r) + left + j] = font_value(i, j, r);
    }
    return f;
}

// Each test loads a text, steps whole frames and compares the strip on the screen, or the
// off-screen ScrollBuffer, with the test font. The scroller's own state is global, so SetUp has to
// put it back. Tests with several cases call SetUp and TearDown themselves for each case.
class Scroller : public ProgramTest {
protected:
    // Does not touch `stepped`: a test that calls this again must also set `stepped` to 0, or
    // step_to would count the earlier case's frames as already done.
    void SetUp() override {
        ProgramTest::SetUp();
        enter_split_mode();
        load_blob(hw::blob::BigFont, test_font());
        preset_scroller();
        clear_scroll_buffer();
    }

    // No terminator is added, so the text ends where the blob ends. A test that wants an end code
    // has to put it in the string.
    void use_text(const std::string& text) {
        load_blob(hw::blob::ScrollText, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Runs frames until `frame` frames have been stepped in all.
    void step_to(int frame) {
        // Takes a total, not a number of further frames, so calls within a test must go upwards. A
        // frame already reached does nothing.
        for (; stepped < frame; ++stepped) step_scroller();
    }

    uint8_t screen(int x, int r) const { return pixel(x, kScrollerFirstRow + r); }

    // Column j of character c stands at screen x.
    bool column_at(int x, char c, int j) const {
        for (int r = 0; r < 16; ++r)
            if (screen(x, r) != shown(glyph_of(c), j, r)) return false;
        return true;
    }
    // The whole cell of c has its left edge at screen x (0-304).
    bool cell_at(int x, char c) const {
        for (int j = 0; j < 16; ++j)
            if (!column_at(x + j, c, j)) return false;
        return true;
    }
    bool background_at(int x) const {
        for (int r = 0; r < 16; ++r)
            if (screen(x, r) != kBackground) return false;
        return true;
    }
    // The entry margin holds c.
    bool margin_holds(int column, char c) const {
        // Reads the buffer and not the screen: a fetched glyph is complete in the margin before
        // its first column comes into view, so this can tell in which frame a fetch happened.
        for (int r = 0; r < 16; ++r)
            for (int j = 0; j < 16; ++j)
                if (ScrollBuffer[r][column + j] != shown(glyph_of(c), j, r)) return false;
        return true;
    }

    // A copy of the 320 x 16 strip, row by row, for showing that nothing moved between two frames.
    std::vector<uint8_t> window() const {
        std::vector<uint8_t> w;
        for (int r = 0; r < 16; ++r)
            for (int x = 0; x < 320; ++x) w.push_back(screen(x, r));
        return w;
    }

    int stepped = 0;
};

// At one pixel a frame a cell takes 16 frames. The first fetch is in frame 16, and from then on
// the left edge of 'a' is at 320 - (frame - 16): 319 in frame 17, 312 in frame 24, 304 in frame
// 32.
TEST_F(Scroller, FirstCharactersEnterFromTheRight) {
    use_text("ab");
    // Bytes in the rows just outside the strip, which the scroller must leave alone.
    hw::out16(0x3C4, 0x0F02);
    // With the Map Mask at 0Fh each byte lands in all four planes and paints four pixels. At 80
    // bytes a row, 160 bytes fill two rows: 214 and 215 here, 232 and 233 in the next call.
    hw::vram_fill8(214 * 80, 0x5A, 160);
    hw::vram_fill8(232 * 80, 0x5A, 160);
    for (int frame = 1; frame <= 16; ++frame) {
        step_to(frame);
        for (int x = 0; x < 320; ++x) ASSERT_TRUE(background_at(x)) << "frame " << frame << " x " << x;
        EXPECT_EQ(scroll_position, frame < 16 ? 0 : 1) << "frame " << frame;
    }
    EXPECT_TRUE(margin_holds(kRightEntryColumn, 'a')) << "fetched in frame 16";
    step_to(17);
    EXPECT_TRUE(column_at(319, 'a', 0));
    EXPECT_TRUE(background_at(318));
    step_to(24);
    for (int j = 0; j < 8; ++j) EXPECT_TRUE(column_at(312 + j, 'a', j)) << j;
    EXPECT_TRUE(background_at(311));
    step_to(31);
    EXPECT_EQ(scroll_position, 1);
    step_to(32);
    EXPECT_TRUE(cell_at(304, 'a'));
    EXPECT_TRUE(background_at(303));
    EXPECT_EQ(scroll_position, 2) << "the second character is fetched in frame 32";
    step_to(33);
    EXPECT_TRUE(column_at(319, 'b', 0));
    for (int j = 0; j < 16; ++j) EXPECT_TRUE(column_at(303 + j, 'a', j)) << j;
    for (int x = 0; x < 320; ++x) {
        EXPECT_EQ(pixel(x, 214), 0x5A);
        EXPECT_EQ(pixel(x, 215), 0x5A);
        EXPECT_EQ(pixel(x, 232), 0x5A);
        EXPECT_EQ(pixel(x, 233), 0x5A);
    }
    EXPECT_TRUE(machine().interrupts_enabled());
}

TEST_F(Scroller, WindowReachesTheLowerAreaOfThePicture) {
    use_text("ab");
    // A blanked display scans out only the overscan colour, so without this the frames could not
    // be compared with video memory.
    unblank_display();
    for (int frame = 1; frame <= 40; ++frame) {
        wait_retrace();
        step_scroller();
    }
    // One more retrace after the last step, so that the newest finished frame was scanned out with
    // that step's picture in place.
    wait_retrace();
    ASSERT_FALSE(frames.empty());
    const pc::Frame& f = frames.back();
    // Scan line 161 + row: rows 216-231 are scan lines 377-392.
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(f.pixels[(377 + r) * 320 + x], screen(x, r)) << x << "," << r;
    // After 40 frames the left edge of 'a' is at 320 - 24 = 296, so x = 300 is inside it.
    EXPECT_NE(f.pixels[377 * 320 + 300], kBackground) << "a character is in view";
}

TEST_F(Scroller, EndOfTextStartsAgainInTheSameFetch) {
    // The file's end counts as an end code too.
    const std::string cases[] = {"ab", "abZ", std::string("ab\0", 3), "abZ C9 notes"};
    for (const std::string& text : cases) {
        SetUp();
        stepped = 0;
        use_text(text);
        // 'a' is fetched in frame 16, 'b' in 32, and frame 48 meets the end. A position of 1 shows
        // that the same fetch went back to the start and took 'a', with no blank cell between.
        step_to(48);
        EXPECT_EQ(scroll_position, 1) << text;
        EXPECT_TRUE(margin_holds(kRightEntryColumn, 'a')) << text;
        step_to(64);
        EXPECT_TRUE(cell_at(272, 'a') && cell_at(288, 'b') && cell_at(304, 'a')) << text;
        EXPECT_EQ(scroll_position, 2) << text;
        TearDown();
    }
}

TEST_F(Scroller, BytesOutsideTheFontAreOneBlankCell) {
    for (char byte : {'\r', '\n', 'Q', 'A', char('z' + 1), '@', char(0x80), char(0xFF)}) {
        SetUp();
        stepped = 0;
        // The byte under test is fetched in frame 32 and 'b' in frame 48. 'Q' and 'A' are in the
        // list because a capital that is no code is drawn as a blank too.
        use_text(std::string("a") + byte + "b");
        step_to(48);
        EXPECT_TRUE(cell_at(288, 'a')) << int(uint8_t(byte));
        EXPECT_TRUE(cell_at(304, ' ')) << int(uint8_t(byte));
        EXPECT_TRUE(margin_holds(kRightEntryColumn, 'b')) << int(uint8_t(byte));
        step_to(64);
        EXPECT_TRUE(cell_at(272, 'a') && cell_at(288, ' ') && cell_at(304, 'b')) << int(uint8_t(byte));
        TearDown();
    }
}

TEST_F(Scroller, CodesOfOneFetchAllTakeEffect) {
    struct Case {
        const char* text;
        int position;  // after the fetch of frame 32
        int colour, speed, saved, direction;
    };
    // Colour set 2, speed 1, saved speed 0 and direction 1 are the values before any code, so a
    // row that repeats them shows the code left them alone. An S code saves the speed it replaces:
    // in "aS2S3b" S2 saves 1, then S3 saves 2. The position counts every byte read, as in "aC0b":
    // one for 'a', two for the code, one for 'b'.
    const Case cases[] = {
        {"aC0b", 4, 0, 1, 0, 1},         {"aC5b", 4, 5, 1, 0, 1},
        {"aC3b", 4, 3, 1, 0, 1},         {"aC6b", 4, 2, 1, 0, 1},  // no seventh set: the colours stay
        {"aC/b", 4, 2, 1, 0, 1},         {"aS2b", 4, 2, 2, 1, 1},
        {"aS3b", 4, 2, 3, 1, 1},         {"aS4b", 4, 2, 3, 1, 1},  // above fast is fast
        {"aS9b", 4, 2, 3, 1, 1},         {"aS/b", 4, 2, 3, 1, 1},  // a byte below '0' counts as a large digit
        {"aW2b", 4, 2, 1, 0, 2},         {"aW0b", 4, 2, 1, 0, 0},
        {"aCZb", 4, 2, 1, 0, 1},  // the argument is consumed, even an end code
        {"aWSb", 4, 2, 1, 0, 'S' - '0'}, {"aC1S2W1C4b", 10, 4, 2, 1, 1},
        {"aS2S3b", 6, 2, 3, 2, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        stepped = 0;
        use_text(c.text);
        step_to(32);
        EXPECT_EQ(scroll_position, c.position) << c.text;
        EXPECT_EQ(scroller_colour_set, c.colour) << c.text;
        EXPECT_EQ(scroll_speed, c.speed) << c.text;
        EXPECT_EQ(saved_scroll_speed, c.saved) << c.text;
        EXPECT_EQ(uint8_t(scroll_direction), c.direction) << c.text;
        // Only direction 1 uses the right margin. Every other value in the table, even 0 and 'S' -
        // '0' = 35, draws into the left one.
        EXPECT_TRUE(margin_holds(c.direction == 1 ? kRightEntryColumn : kLeftEntryColumn, 'b')) << c.text;
        TearDown();
    }
}

// S0 takes effect in the fetch of frame 32, so frames 33 to 152 are the 120 held ones. The speed
// is back at the end of frame 152, but the first movement is in 153, and the next fetch comes 16
// moving frames later, in 168.
TEST_F(Scroller, StopHoldsEverythingFor120Frames) {
    use_text("aS0bc");
    step_to(32);
    EXPECT_EQ(scroll_speed, 0);
    EXPECT_EQ(saved_scroll_speed, 1);
    EXPECT_TRUE(margin_holds(kRightEntryColumn, 'b')) << "the character after S0 is fetched at once";
    const std::vector<uint8_t> held = window();
    EXPECT_TRUE(cell_at(304, 'a'));
    for (int frame = 33; frame <= 152; ++frame) {
        step_to(frame);
        ASSERT_EQ(window(), held) << "frame " << frame;
        ASSERT_EQ(scroll_position, 4) << "frame " << frame;
        ASSERT_EQ(scroll_speed, frame < 152 ? 0 : 1) << "frame " << frame;
        ASSERT_TRUE(machine().interrupts_enabled()) << "frame " << frame;
    }
    EXPECT_EQ(scroll_pause_count, 0);
    step_to(153);
    EXPECT_TRUE(column_at(319, 'b', 0)) << "moves again the frame after the stop ends";
    for (int j = 0; j < 16; ++j) EXPECT_TRUE(column_at(303 + j, 'a', j)) << j;
    step_to(167);
    EXPECT_EQ(scroll_position, 4);
    step_to(168);
    EXPECT_EQ(scroll_position, 5) << "16 moving frames after the stop";
    EXPECT_TRUE(cell_at(304, 'b'));
}

// A timer request waits in the 8259 while IF is clear and is taken at the next
// STI; its handler sees whether the window was already copied at that moment.
TEST_F(Scroller, StopEndsWithInterruptsOnBeforeTheCopy) {
    use_text("aS0bc");
    step_to(150);
    ASSERT_EQ(scroll_speed, 0);
    constexpr int kX = 100, kRow = 5;
    int calls = 0;
    bool copied = false;
    uint8_t marker = 0;
    machine().set_vector(0x08, machine().install_handler(0x9000, [&](pc::Registers&) {
        ++calls;
        copied = screen(kX, kRow) == marker;
        // The end-of-interrupt command. Without it the 8259 would keep IRQ 0 in service and hold
        // back the request raised for the second frame.
        machine().pic.out8(0x20, 0x20);
    }));
    for (int frame : {151, 152}) {
        marker = uint8_t(frame);
        // The buffer does not shift in either frame, so the marker reaches screen position (kX,
        // kRow) exactly when the window is copied. Each frame has its own value, so the marker of
        // the frame before cannot pass for a new copy.
        ScrollBuffer[kRow][kScrollWindowColumn + kX] = marker;
        // IF must be clear before the request is raised, so that the handler runs inside the step
        // and not ahead of it.
        machine().cli();
        machine().pic.raise(0);
        calls = 0;
        step_to(frame);
        EXPECT_EQ(calls, 1) << "frame " << frame;
        if (frame == 151) {
            EXPECT_TRUE(copied) << "interrupts stay off until the copy is done";
        } else {
            EXPECT_FALSE(copied) << "the frame that ends the stop enables them before its copy";
            EXPECT_EQ(scroll_speed, 1);
        }
        EXPECT_EQ(screen(kX, kRow), marker) << "frame " << frame;
        EXPECT_TRUE(machine().interrupts_enabled());
    }
}

// S0 saves speed 1 and sets 0, then S3 saves that 0 and sets 3, so the text is moving when the
// fetch ends. Speed 3 moves four pixels a frame, which makes a cell four frames long: the next
// fetch is in frame 36.
TEST_F(Scroller, StopThenFastIsNoStop) {
    use_text("aS0S3b");
    step_to(32);
    EXPECT_EQ(scroll_speed, 3);
    EXPECT_EQ(saved_scroll_speed, 0);
    step_to(33);
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(column_at(316 + j, 'b', j)) << j;
    for (int j = 0; j < 16; ++j) EXPECT_TRUE(column_at(300 + j, 'a', j)) << j;
    step_to(36);
    EXPECT_TRUE(cell_at(304, 'b'));
    EXPECT_EQ(scroll_position, 1) << "wrapped and fetched 'a' four frames later";
}

// The second S0 saves the 0 set by the first, so the speed brought back at the end of a pause is 0
// again.
TEST_F(Scroller, TwoStopsInARowStopForGood) {
    use_text("aS0S0b");
    step_to(32);
    EXPECT_EQ(scroll_speed, 0);
    EXPECT_EQ(saved_scroll_speed, 0);
    const std::vector<uint8_t> held = window();
    // Frame 399: more than three pause lengths after the stop, and not on a multiple of 120, so a
    // restart at the end of any of them would show.
    step_to(32 + 3 * 120 + 7);
    EXPECT_EQ(window(), held);
    EXPECT_EQ(scroll_speed, 0);
    EXPECT_EQ(scroll_position, 6);
    EXPECT_TRUE(machine().interrupts_enabled());
}

TEST_F(Scroller, DirectionCodeTurnsTheTextRound) {
    use_text("aW2bW1cd");
    step_to(32);
    EXPECT_TRUE(margin_holds(kLeftEntryColumn, 'b')) << "enters on the new side in the same fetch";
    step_to(33);
    // Moving right, a glyph comes in with its last column first, so column 15 of 'b' is the one at
    // x = 0.
    EXPECT_TRUE(column_at(0, 'b', 15));
    for (int j = 0; j < 15; ++j) EXPECT_TRUE(column_at(305 + j, 'a', j)) << "a moves right, " << j;
    EXPECT_TRUE(background_at(304));
    step_to(48);
    EXPECT_TRUE(cell_at(0, 'b'));
    EXPECT_TRUE(background_at(16));
    EXPECT_TRUE(margin_holds(kRightEntryColumn, 'c')) << "W1: back to the right edge";
    step_to(49);
    EXPECT_TRUE(column_at(319, 'c', 0));
    for (int j = 1; j < 16; ++j) EXPECT_TRUE(column_at(j - 1, 'b', j)) << "b moves left, " << j;
}

// Speeds 1, 2 and 3 move 1, 2 and 4 pixels a frame, so a 16-pixel cell takes 16, 8 or 4 frames. A
// new speed starts with the frame after its fetch, when the old cell is fully in, and so the cells
// stay edge to edge.
TEST_F(Scroller, SpeedChangesKeepTheSpacing) {
    // Fetches: a in frame 16 (slow), b in 32 (then medium), c in 40 (then
    // fast), d in 44 (then slow), e in 60.
    use_text("aS2bS3cS1deZ");
    struct Check {
        int frame;
        const char* right_to_left;  // the cells ending at x = 319
    };
    const Check checks[] = {{32, "a"}, {40, "ba"}, {44, "cba"}, {60, "dcba"}, {76, "edcba"}};
    for (const Check& c : checks) {
        if (c.frame == 44) {
            step_to(41);
            EXPECT_EQ(scroll_speed, 3);
            for (int j = 0; j < 4; ++j) EXPECT_TRUE(column_at(316 + j, 'c', j)) << j;
        }
        step_to(c.frame);
        EXPECT_EQ(glyph_frame_count, 0) << "a fetch in frame " << c.frame;
        const std::string cells = c.right_to_left;
        for (size_t k = 0; k < cells.size(); ++k)
            EXPECT_TRUE(cell_at(304 - 16 * int(k), cells[k])) << "frame " << c.frame << " cell " << k;
        EXPECT_TRUE(background_at(303 - 16 * int(cells.size()))) << "frame " << c.frame;
    }
}

// The fetch must end although the text never yields a character. Its codes still take effect: from
// frame 17 a cell takes 8 frames, so three blank cells have come in by frame 40.
TEST_F(Scroller, TextWithoutCharactersDrawsBlankCells) {
    use_text("C1S2Z");
    step_to(16);
    EXPECT_TRUE(margin_holds(kRightEntryColumn, ' '));
    EXPECT_EQ(scroller_colour_set, 1);
    EXPECT_EQ(scroll_speed, 2);
    step_to(40);
    EXPECT_TRUE(cell_at(304, ' '));
}

TEST_F(Scroller, ShiftMovesTheFlatBuffer) {
    for (uint8_t direction : {uint8_t(1), uint8_t(2)}) {
        for (uint8_t distance : {uint8_t(1), uint8_t(2), uint8_t(4)}) {
            uint8_t* flat = &ScrollBuffer[0][0];
            std::vector<uint8_t> before(kScrollBufferBytes);
            // Neighbouring bytes differ by 7 or 8, so a shift that is one byte off gives
            // mismatches.
            for (int i = 0; i < kScrollBufferBytes; ++i) before[i] = flat[i] = uint8_t(i * 7 + i / 251);
            scroll_direction = scroll_direction_code(direction);
            shift_scroll_buffer(distance);
            int wrong = 0;
            // The rows are treated as one run of bytes, so pixels pass from one row into the next.
            // The last `distance` positions are left out, as they have no partner inside the
            // buffer.
            for (int i = 0; i < kScrollBufferBytes - distance; ++i) {
                if (direction == 1 ? flat[i] != before[i + distance] : flat[i + distance] != before[i]) ++wrong;
            }
            EXPECT_EQ(wrong, 0) << "direction " << int(direction) << " distance " << int(distance);
        }
    }
}

TEST_F(Scroller, GlyphFillsTheWholeEntryMargin) {
    for (char c : kMap) {
        // 7 stands for any direction other than 1: the glyph has to go to the left margin.
        for (uint8_t direction : {uint8_t(1), uint8_t(7)}) {
            // A known fill, so that a write outside the 16 columns of the entry margin can be
            // counted.
            std::memset(ScrollBuffer, 0x11, sizeof ScrollBuffer);
            scroll_direction = scroll_direction_code(direction);
            render_big_glyph(uint8_t(c));
            const int entry = direction == 1 ? kRightEntryColumn : kLeftEntryColumn;
            EXPECT_TRUE(margin_holds(entry, c)) << c << " " << int(direction);
            int touched = 0;
            for (int r = 0; r < 16; ++r)
                for (int x = 0; x < kScrollBufferColumns; ++x)
                    if ((x < entry || x >= entry + 16) && ScrollBuffer[r][x] != 0x11) ++touched;
            EXPECT_EQ(touched, 0) << c;
        }
    }
    // The scan of the map stops at its NUL: a NUL byte is no character.
    render_big_glyph(0);
    // The loop above ended with direction 7 and '~' in the left margin, so the blank must have
    // replaced that glyph.
    EXPECT_TRUE(margin_holds(kLeftEntryColumn, ' ')) << "NUL";
    // The offsets of the glyphs at the ends of the three bands.
    EXPECT_EQ(BigFontGlyphTable[glyph_of('a')], 786);
    EXPECT_EQ(BigFontGlyphTable[glyph_of('t')], 1090);
    EXPECT_EQ(BigFontGlyphTable[glyph_of('u')], 5906);
    EXPECT_EQ(BigFontGlyphTable[glyph_of('!')], 6210);
    EXPECT_EQ(BigFontGlyphTable[glyph_of('?')], 11026);
    EXPECT_EQ(BigFontGlyphTable[glyph_of(' ')], 11106);
    EXPECT_EQ(BigFontGlyphTable[glyph_of('~')], 11138);
    EXPECT_EQ(std::string(BigFontCharMap), kMap);
}

TEST_F(Scroller, CopyWritesEachPlaneFromItsColumns) {
    // The value grows by one with each column, so a pixel taken from a neighbouring column or
    // written to the wrong plane is wrong on the screen. Screen x must show buffer column x + 16,
    // as the left margin comes before the window.
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < kScrollBufferColumns; ++x) ScrollBuffer[r][x] = uint8_t(x + 3 * r);
    copy_scroll_window();
    int wrong = 0;
    for (int r = 0; r < 16; ++r)
        for (int x = 0; x < 320; ++x)
            if (screen(x, r) != uint8_t(x + 16 + 3 * r)) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(machine().vga.seq(0x02), 0x08) << "plane 3 last";
}

}  // namespace
