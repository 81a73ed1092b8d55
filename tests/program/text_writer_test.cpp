// The text writer on the emulated PC: composing into PageBuffer, the three
// sweeps, the colours of each line, the text's codes and what a text that
// breaks the page limits does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/screen.h"
#include "effects/text_writer.h"
#include "host/outputs/png_writer.h"
#include "palette_tables.h"
#include "support/program_fixture.h"

namespace {

constexpr int kFirstTextRow = 40;
constexpr int kLinePitch = 20;
constexpr int kSweepFrames = 79;
constexpr int kFirstLowerScanLine = 161;

int line_row(int line) { return kFirstTextRow + kLinePitch * (line - 1); }
bool is_text_row(int row) {
    return row >= kFirstTextRow && row < line_row(7) && (row - kFirstTextRow) % kLinePitch < 8;
}

// The colours line L may use: value 1 in glyph rows 1-7.
int first_colour(int line) { return 79 + 7 * (line - 1); }

class TextWriterTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        enter_split_mode();
        palette_tables::restore();  // the colours as stored
        std::memset(PageBuffer, 0, sizeof PageBuffer);
        // As start-up leaves the writer.
        writer_state = writer_state_code::composing;
        page_position = 0;
        text_column = 0;
        text_line = 1;
        odd_line_column = 78;
        even_line_column = 0;
    }

    void load_text(const std::string& text) {
        load_blob(hw::blob::PageText, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Steps until the writer leaves `state`; returns the frames it took.
    int frames_in(writer_state_code state) {
        int n = 0;
        while (writer_state == state) {
            step_text_writer();
            if (++n > 100000) ADD_FAILURE() << "the writer never left state " << int(state);
            if (n > 100000) break;
        }
        return n;
    }

    // One whole page: composing, wipe-out, wipe-in and clearing.
    void show_page() {
        frames_in(writer_state_code::composing);
        frames_in(writer_state_code::wiping_out);
        frames_in(writer_state_code::wiping_in);
        frames_in(writer_state_code::clearing);
    }

    uint8_t buffer(int line, int x, int y) const { return PageBuffer[2560 * (line - 1) + 320 * y + x]; }

    // Sets every byte of a byte column in a line's 8 video rows, all planes.
    void fill_video_rows(uint8_t value) {
        for (int row = 0; row < 240; ++row)
            for (int x = 0; x < 320; ++x) machine().vga.set_plane_byte(x & 3, uint16_t(row * 80 + x / 4), value);
    }
};

// ------------------------------------------------------------------ composing

TEST_F(TextWriterTest, ComposingTakesAFramePerCharacterLineEndAndPageEnd) {
    struct Case {
        const char* text;
        int frames;  // n characters + k line ends + 1
        uint16_t next_position;
    } cases[] = {
        {"M", 1, 1},         {"Z", 1, 0},
        {"abcM", 4, 4},      {"abNcdM", 6, 6},
        {"NNNM", 4, 4},      {"a\r\nb\nN\r\rcM", 5, 10},  // returns and feeds cost nothing
        {"\r\n\r\nZ", 1, 0}, {"hi there!NZ", 11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        load_text(c.text);
        EXPECT_EQ(frames_in(writer_state_code::composing), c.frames);
        EXPECT_EQ(writer_state, writer_state_code::wiping_out);
        EXPECT_EQ(page_position, c.next_position);
        EXPECT_EQ(text_column, 0);
        EXPECT_EQ(odd_line_column, 79);
        EXPECT_EQ(even_line_column, 0);
        TearDown();
    }
}

TEST_F(TextWriterTest, LineEndsMoveToColumnZeroOfTheNextLine) {
    load_text("abcNdeNNfM");
    for (int i = 0; i < 3; ++i) step_text_writer();
    EXPECT_EQ(text_column, 3);
    EXPECT_EQ(text_line, 1);
    step_text_writer();
    EXPECT_EQ(text_column, 0);
    EXPECT_EQ(text_line, 2);
    frames_in(writer_state_code::composing);
    // 'f' went to column 0 of line 4, the line after the empty one.
    bool ink = false;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ink |= buffer(4, x, y) != 0;
    EXPECT_TRUE(ink);
    // The page end leaves text_line alone; the wipe-in resets it.
    EXPECT_EQ(text_line, 4);
    frames_in(writer_state_code::wiping_out);
    frames_in(writer_state_code::wiping_in);
    EXPECT_EQ(text_line, 1);
}

TEST_F(TextWriterTest, BytesOutsideTheFontGiveBlankCellsAndTakeAColumn) {
    // 'h' has ink in every glyph row; between them a tab, an uppercase letter
    // that is no code, a control byte, a NUL, a '$' and a byte above 7Fh.
    const std::vector<uint8_t> text = {'h', '\t', 'h', 'X', 'h', 0x01, 'h', 0x00, 'h', '$', 'h', 0xE1, 'h', 'M'};
    load_blob(hw::blob::PageText, text);
    EXPECT_EQ(frames_in(writer_state_code::composing), 14);
    for (int cell = 0; cell < 13; ++cell) {
        int inked = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) inked += buffer(1, 8 * cell + x, y) != 0;
        if (cell % 2 == 0)
            EXPECT_GT(inked, 0) << "cell " << cell;
        else
            EXPECT_EQ(inked, 0) << "cell " << cell;
    }
}

TEST_F(TextWriterTest, EachGlyphRowOfEachLineHasItsOwnColour) {
    // '#' and 'h' have ink in all seven glyph rows.
    load_text("hNh#NhNhNhNhM");
    frames_in(writer_state_code::composing);
    for (int line = 1; line <= 6; ++line) {
        SCOPED_TRACE(line);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t v = buffer(line, x, y);
                if (y == 0 || x >= 16 || (line != 2 && x >= 8)) {
                    EXPECT_EQ(v, 0) << "x " << x << " y " << y;
                } else if (v != 0) {
                    EXPECT_EQ(v, first_colour(line) + y - 1) << "x " << x << " y " << y;
                }
            }
        for (int y = 1; y < 8; ++y) {
            bool row_inked = false;
            for (int x = 0; x < 8; ++x) row_inked |= buffer(line, x, y) != 0;
            EXPECT_TRUE(row_inked) << "glyph row " << y;
        }
    }
}

TEST_F(TextWriterTest, TheThirdLineOfEveryPageUsesColours93To99) {
    // Different texts and an empty first line: colours go by position.
    load_text(
        "page oneNsecondN#third line#NM"
        "NNh ! hNM"
        "xNyNz z zZ");
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        frames_in(writer_state_code::composing);
        std::vector<int> seen(256, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 320; ++x) ++seen[buffer(3, x, y)];
        for (int v = 1; v < 256; ++v) {
            if (v >= 93 && v <= 99) continue;
            EXPECT_EQ(seen[v], 0) << "colour " << v;
        }
        for (int v = 93; v <= 99; ++v) EXPECT_GT(seen[v], 0) << "colour " << v;
        frames_in(writer_state_code::wiping_out);
        frames_in(writer_state_code::wiping_in);
        frames_in(writer_state_code::clearing);
    }
}

// ------------------------------------------------------------------ the sweeps

TEST_F(TextWriterTest, WipeOutLeavesTheEdgeColumnsThatTheFirstWipeInFrameOverwrites) {
    // Line 1 starts with a glyph at x 0-7, line 2 ends with one at x 312-319.
    load_text("#N" + std::string(39, ' ') + "#M");
    frames_in(writer_state_code::composing);
    fill_video_rows(0x55);  // an old page on the screen, and its neighbours
    EXPECT_EQ(frames_in(writer_state_code::wiping_out), kSweepFrames);
    for (int line = 1; line <= 6; ++line)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 320; ++x) {
                const int column = x / 4;
                const bool kept = line % 2 ? column == 0 : column == 79;
                ASSERT_EQ(pixel(x, line_row(line) + y), kept ? 0x55 : 0) << "line " << line << " x " << x << " y " << y;
            }
    step_text_writer();  // the first frame of the wipe-in
    for (int line = 1; line <= 6; ++line)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 320; ++x) {
                const int column = x / 4;
                const bool written = line % 2 ? column <= 1 : column >= 78;
                const bool left = line % 2 ? column == 0 : column == 79;  // what the wipe-out left
                const uint8_t want = written ? buffer(line, x, y) : left ? 0x55 : 0;
                ASSERT_EQ(pixel(x, line_row(line) + y), want) << "line " << line << " x " << x << " y " << y;
            }
    // The glyphs reached the screen with their colours.
    EXPECT_EQ(pixel(3, line_row(1) + 3), first_colour(1) + 2);
    EXPECT_EQ(pixel(315, line_row(2) + 3), first_colour(2) + 2);
}

TEST_F(TextWriterTest, AWholeCycleShowsThePageWritesOnlyTextRowsAndEmptiesTheBuffer) {
    std::string text;
    for (int line = 0; line < 6; ++line) text += std::string(40, char('a' + 4 * line + 1)) + "N";
    load_text(text + "M");
    fill_video_rows(0x77);
    EXPECT_EQ(frames_in(writer_state_code::composing), 6 * 41 + 1);
    std::vector<uint8_t> page(PageBuffer, PageBuffer + sizeof PageBuffer);
    EXPECT_EQ(frames_in(writer_state_code::wiping_out), kSweepFrames);
    EXPECT_EQ(frames_in(writer_state_code::wiping_in), kSweepFrames);
    for (int line = 1; line <= 6; ++line)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(pixel(x, line_row(line) + y), page[2560 * (line - 1) + 320 * y + x])
                    << "line " << line << " x " << x << " y " << y;
    EXPECT_EQ(frames_in(writer_state_code::clearing), kSweepFrames);
    EXPECT_EQ(writer_state, writer_state_code::composing);
    EXPECT_EQ(odd_line_column, 78);
    EXPECT_EQ(even_line_column, 0);
    EXPECT_EQ(text_line, 1);
    for (uint8_t b : PageBuffer) ASSERT_EQ(b, 0);
    // The page stays while the buffer is cleared; other rows were never touched.
    for (int row = 0; row < 240; ++row) {
        if (is_text_row(row)) continue;
        for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(x, row), 0x77) << "row " << row << " x " << x;
    }
    for (int y = 0; y < 8; ++y) EXPECT_EQ(pixel(5, line_row(6) + y), page[2560 * 5 + 320 * y + 5]);
}

TEST_F(TextWriterTest, AfterTheTextEndTheFirstPageComesAgain) {
    load_text("first pageNof the textMsecond\r\nZ");
    frames_in(writer_state_code::composing);
    const std::vector<uint8_t> first(PageBuffer, PageBuffer + sizeof PageBuffer);
    frames_in(writer_state_code::wiping_out);
    frames_in(writer_state_code::wiping_in);
    frames_in(writer_state_code::clearing);
    show_page();  // the 'Z' page, shown like any other
    EXPECT_EQ(page_position, 0);
    frames_in(writer_state_code::composing);
    EXPECT_EQ(std::vector<uint8_t>(PageBuffer, PageBuffer + sizeof PageBuffer), first);
}

TEST_F(TextWriterTest, AnUnknownStateDoesNothing) {
    load_text("abcM");
    fill_video_rows(0x11);
    for (uint8_t state : {uint8_t(4), uint8_t(0x80), uint8_t(0xFF)}) {
        writer_state = writer_state_code(state);
        for (int i = 0; i < 100; ++i) step_text_writer();
        EXPECT_EQ(uint8_t(writer_state), state);
    }
    EXPECT_EQ(page_position, 0);
    for (uint8_t b : PageBuffer) ASSERT_EQ(b, 0);
    for (int row = 0; row < 240; ++row) ASSERT_EQ(pixel(0, row), 0x11);
    EXPECT_TRUE(machine().interrupts_enabled());
}

// ------------------------------------------------------------------ page limits

TEST_F(TextWriterTest, TextBeyondSixLinesOrFortyColumnsIsDroppedStillAFrameEach) {
    // 40 blanks and then 5 more characters on line 1; lines 7 and 8 beyond
    // the page. Nothing of it may land in PageBuffer (column 40 would be row
    // 1 of the same band, line 7 past the buffer's end).
    const std::string text = std::string(40, ' ') + "#####" + "NNNNNN" + "###N##M";
    load_text(text);
    EXPECT_EQ(frames_in(writer_state_code::composing), 45 + 6 + 3 + 1 + 2 + 1);
    for (uint8_t b : PageBuffer) ASSERT_EQ(b, 0);
    // The cycle goes on as for any page.
    EXPECT_EQ(frames_in(writer_state_code::wiping_out), kSweepFrames);
    EXPECT_EQ(frames_in(writer_state_code::wiping_in), kSweepFrames);
    EXPECT_EQ(text_line, 1);
}

TEST_F(TextWriterTest, GlyphsOutsideThePageAreNeverDrawn) {
    struct Case {
        uint16_t line, column;
    } cases[] = {{0, 0}, {7, 0}, {8, 3}, {0xFFFF, 0}, {1, 40}, {6, 41}, {3, 0xFFFF}};
    for (const Case& c : cases) {
        text_line = c.line;
        text_column = c.column;
        render_small_glyph('#');
        for (uint8_t b : PageBuffer) ASSERT_EQ(b, 0) << "line " << c.line << " column " << c.column;
    }
    // The last cell of the page is still drawn.
    text_line = 6;
    text_column = 39;
    render_small_glyph('#');
    EXPECT_EQ(buffer(6, 314, 3), first_colour(6) + 2);
}

// ------------------------------------------------------------------ on the screen

// One frame of the loop as far as the writer is concerned: the retrace, then
// one step. The picture scanned out after step k is the one frame that
// completes before the next retrace.
class TextWriterScreenTest : public TextWriterTest {
protected:
    // after_step[k]: the picture that shows the state after k steps.
    std::vector<const pc::Frame*> run_frames(int n) {
        std::vector<size_t> counts;
        for (int i = 0; i <= n; ++i) {
            wait_retrace();
            counts.push_back(frames.size());
            if (i < n) step_text_writer();
        }
        std::vector<const pc::Frame*> after_step(n + 1, nullptr);
        for (int k = 1; k <= n; ++k) {
            EXPECT_EQ(counts[k] - counts[k - 1], 1u) << "one picture per frame";
            after_step[k] = &frames[counts[k] - 1];
        }
        return after_step;
    }
    bool text_rows_empty(const pc::Frame& f) const {
        for (int line = 1; line <= 6; ++line)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 320; ++x)
                    if (f.pixels[(kFirstLowerScanLine + line_row(line) + y) * 320 + x]) return false;
        return true;
    }
};

TEST_F(TextWriterScreenTest, TheFirstPageAppearsAfterItsComposingAndTheWipeOut) {
    load_text("helloNworldM");
    set_text_colours();
    unblank_display();
    const int composing = 5 + 1 + 5 + 1;
    const int steps = composing + 2 * kSweepFrames;
    const std::vector<const pc::Frame*> after_step = run_frames(steps);
    int first_shown = 0;
    for (int k = 1; k <= steps && !first_shown; ++k)
        if (!text_rows_empty(*after_step[k])) first_shown = k;
    EXPECT_EQ(first_shown, composing + kSweepFrames + 1);
    // The last picture shows the whole page: line 1 ("hello") at scan lines
    // 201-208 in colours 79-85, line 2 ("world") at 221-228 in 86-92.
    const pc::Frame& last = *after_step[steps];
    int line1 = 0, line2 = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t a = last.pixels[(201 + y) * 320 + x], b = last.pixels[(221 + y) * 320 + x];
            if (a) {
                ++line1;
                EXPECT_TRUE(a >= 79 && a <= 85 && x < 40) << int(a) << " at " << x;
            }
            if (b) {
                ++line2;
                EXPECT_TRUE(b >= 86 && b <= 92 && x < 40) << int(b) << " at " << x;
            }
        }
    EXPECT_GT(line1, 40);
    EXPECT_GT(line2, 40);
    for (int k = 0; k < 126; ++k) EXPECT_EQ(last.dac[79 * 3 + k], TextColours[k]) << k;

    // Pictures for a look by eye: RETRACE_TEST_PNG=DIR writes every tenth.
    if (const char* dir = std::getenv("RETRACE_TEST_PNG")) {
        host::PngSequenceWriter out(dir);
        for (int k = 1; k <= steps; ++k)
            if (k % 10 == 0 || k == steps || k == first_shown) out.write(*after_step[k], uint64_t(k));
    }
}

TEST_F(TextWriterTest, TheTextColoursGoToDacIndices79To120) {
    set_text_colours();
    const auto& dac = machine().vga.dac();
    for (int k = 0; k < 126; ++k) EXPECT_EQ(dac[79 * 3 + k], TextColours[k]) << k;
    EXPECT_TRUE(machine().interrupts_enabled());
}

}  // namespace
