// The text writer's built-in files: the small font picture keeps its format
// and holds the glyphs of its ASCII-art source where the program looks for
// them, each letter and digit within the size drawn for the screen; the page
// text keeps to the page's limits and its typesetting. (That the pages are
// what their source gives is checked by the test assets.pages_regenerates.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "checker/pages.h"
#include "checker/pictures.h"
#include "control/start_up.h"
#include "effects/text_writer.h"
#include "support/program_fixture.h"

namespace {

std::vector<uint8_t> read_asset(const std::string& name) {
    std::ifstream f(std::string(RETRACE_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    EXPECT_TRUE(f) << name;
    return {std::istreambuf_iterator<char>(f), {}};
}

constexpr int kPixelOffset = 786;
constexpr int kWidth = 320, kHeight = 23;

// The art of assets/smallfont.txt: 8 rows of '.'/'#' per character.
std::map<char, std::vector<std::string>> read_art() {
    std::ifstream f(std::string(RETRACE_SOURCE_DIR) + "/assets/smallfont.txt");
    std::map<char, std::vector<std::string>> art;
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("glyph ", 0) != 0) continue;
        const std::string name = line.substr(6);
        const char c = name == "space" ? ' ' : name[0];
        for (int r = 0; r < 8 && std::getline(f, line); ++r) art[c].push_back(line);
    }
    return art;
}

// The header, and ink of value 1 inside glyph rows 1 to 7 only.
TEST(SmallFontFile, KeepsTheFormat) {
    checker::Report report("assets/smallfont.tga");
    checker::check_small_font(read_asset("smallfont.tga"), report);
    for (const checker::Message& m : report.messages()) ADD_FAILURE() << checker::format(m);
}

// The glyph table's cells lie inside the picture and apart from each other.
TEST(SmallFontFile, GlyphCellsDoNotOverlap) {
    const std::vector<uint8_t> f = read_asset("smallfont.tga");
    ASSERT_EQ(f.size(), size_t(kPixelOffset + kWidth * kHeight));
    std::vector<int> used(f.size(), 0);
    for (int i = 0; i < kSmallFontGlyphs; ++i) {
        const int top_left = uint16_t(SmallFontGlyphTable[i] + kGlyphTableBias);
        ASSERT_GE(top_left, kPixelOffset - kWidth) << i;
        ASSERT_LE(top_left + 7 * kWidth + 7, int(f.size()) - 1) << i;
        ASSERT_LE((top_left - kPixelOffset + kWidth) % kWidth, kWidth - 8) << "glyph " << i << " wraps";
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(used[size_t(top_left + kWidth * r + x)]++, 0) << "glyphs " << i << " overlap";
    }
}

// Shown at 4:3 a pixel is 1.67 times as wide as it is high: the letters and
// digits are drawn 3 to 5 columns wide and 7 rows high, glyph rows 1 to 7.
TEST(SmallFontFile, LettersAndDigitsAreDrawnForTheScreensTallPixels) {
    const std::vector<uint8_t> f = read_asset("smallfont.tga");
    ASSERT_EQ(f.size(), size_t(kPixelOffset + kWidth * kHeight));
    for (int i = 0; i < kSmallFontGlyphs; ++i) {
        const char c = SmallFontCharMap[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) continue;
        const int top_left = uint16_t(SmallFontGlyphTable[i] + kGlyphTableBias);
        int left = 8, right = -1, top = 8, bottom = -1;
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 8; ++x)
                if (f[size_t(top_left + kWidth * r + x)]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, r);
                    bottom = std::max(bottom, r);
                }
        EXPECT_GE(right - left + 1, 3) << "'" << c << "' width";
        EXPECT_LE(right - left + 1, 5) << "'" << c << "' width";
        EXPECT_EQ(top, 1) << "'" << c << "' top row";
        EXPECT_EQ(bottom, 7) << "'" << c << "' bottom row";
    }
}

// Renders every character through the program's own tables and the font
// blob as the emulated PC holds it, and compares with the art.
class SmallFontGlyphs : public ProgramTest {};

TEST_F(SmallFontGlyphs, EveryCharacterDrawsItsArt) {
    const auto art = read_art();
    ASSERT_EQ(art.size(), size_t(kSmallFontGlyphs));
    ASSERT_EQ(std::strlen(SmallFontCharMap), size_t(kSmallFontGlyphs));
    for (int i = 0; i < kSmallFontGlyphs; ++i) {
        const char c = SmallFontCharMap[i];
        SCOPED_TRACE(std::string("glyph '") + c + "'");
        ASSERT_TRUE(art.count(c));
        std::memset(PageBuffer, 0, sizeof PageBuffer);
        text_line = 2;
        text_column = 17;
        render_small_glyph(uint8_t(c));
        int ink = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint8_t v = PageBuffer[2560 + 320 * y + 8 * 17 + x];
                const bool want = art.at(c)[y][x] == '#';
                EXPECT_EQ(v, want ? 86 + y - 1 : 0) << "row " << y << " x " << x;
                ink += want;
            }
        EXPECT_EQ(ink == 0, c == ' ');
    }
}

TEST_F(SmallFontGlyphs, TheEmbeddedFilesAreTheCommittedOnes) {
    for (auto [b, name] :
         {std::pair{hw::blob::SmallFont, "smallfont.tga"}, std::pair{hw::blob::PageText, "pages.txt"}}) {
        const std::vector<uint8_t> file = read_asset(name);
        ASSERT_EQ(hw::blob_size(b), file.size()) << name;
        std::vector<uint8_t> held(file.size());
        hw::far_copy_in(held.data(), hw::blob_address(b), 0, uint16_t(held.size()));
        EXPECT_EQ(held, file) << name;
    }
}

// ------------------------------------------------------------------ page text

// The writer's rules (characters, 6 lines of 40, no empty page, the end).
TEST(PageTextFile, KeepsToSixLinesOfFortyCharactersAndEndsWithZ) {
    const std::vector<uint8_t> text = read_asset("pages.txt");
    checker::Report report("assets/pages.txt");
    checker::check_page_text(std::string(text.begin(), text.end()), report);
    for (const checker::Message& m : report.messages()) ADD_FAILURE() << checker::format(m);
    EXPECT_GE(std::count(text.begin(), text.end(), kPageEnd) + 1, 6) << "pages";
}

// ------------------------------------------------------------ page layout

// The kinds of line of each page, from the pages' source: 'c' for a title
// or centred line, 'b' a body line, 'e' an empty one.
std::vector<std::string> source_line_kinds() {
    std::ifstream f(std::string(RETRACE_SOURCE_DIR) + "/assets/pages_source.txt");
    std::vector<std::string> pages(1);
    for (std::string line; std::getline(f, line);) {
        if (!line.empty() && line[0] == ';') continue;
        if (line == "---") {
            pages.emplace_back();
        } else {
            const bool centred = line.rfind("# ", 0) == 0 || line.rfind("> ", 0) == 0;
            pages.back() += line.empty() ? 'e' : centred ? 'c' : 'b';
        }
    }
    return pages;
}

// Each built-in page as the writer composes it: every line's ink keeps a
// character's width (8 pixels) from both screen edges, and the lines the
// source centres are centred on the ink to within half a character.
class BuiltInPages : public ProgramTest {};

TEST_F(BuiltInPages, KeepTheirMarginsAndCentreTheirCentredLines) {
    const std::vector<std::string> kinds = source_line_kinds();
    preset_effects();
    std::memset(PageBuffer, 0, sizeof PageBuffer);
    for (size_t page = 0; page < kinds.size(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        for (int n = 0; writer_state == writer_state_code::composing && n < 2000; ++n) step_text_writer();
        ASSERT_EQ(writer_state, writer_state_code::wiping_out) << "the page never ends";
        ASSERT_LE(kinds[page].size(), size_t(kTextLines));
        for (int line = 1; line <= int(kTextLines); ++line) {
            int left = -1, right = -1;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 320; ++x)
                    if (PageBuffer[2560 * (line - 1) + 320 * y + x]) {
                        if (left < 0 || x < left) left = x;
                        if (x > right) right = x;
                    }
            const char kind = size_t(line) <= kinds[page].size() ? kinds[page][size_t(line - 1)] : 'e';
            EXPECT_EQ(left < 0, kind == 'e') << "line " << line << ": ink where the source has none, or none";
            if (left < 0) continue;
            EXPECT_GE(left, 8) << "line " << line;
            EXPECT_LE(right, 311) << "line " << line;
            if (kind == 'c') {
                EXPECT_LE(std::abs((left + right) - 319), 8) << "line " << line << " off centre";
            }
        }
        // Wipe out, wipe in and clear: the buffer is empty for the next page.
        for (int n = 0; writer_state != writer_state_code::composing && n < 1000; ++n) step_text_writer();
    }
    EXPECT_EQ(page_position, 0) << "the source's pages are all the text's pages";
}

}  // namespace
