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

int u16(const std::vector<uint8_t>& b, int at) { return b[at] | b[at + 1] << 8; }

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

TEST(SmallFontFile, HeaderIsAnUncompressedColourMapped320By23Picture) {
    const std::vector<uint8_t> f = read_asset("smallfont.tga");
    ASSERT_EQ(f.size(), size_t(kPixelOffset + kWidth * kHeight));
    EXPECT_EQ(f[0], 0);   // no identification field
    EXPECT_EQ(f[1], 1);   // colour map present
    EXPECT_EQ(f[2], 1);   // uncompressed, colour-mapped
    EXPECT_EQ(u16(f, 3), 0);
    EXPECT_EQ(u16(f, 5), 256);
    EXPECT_EQ(f[7], 24);
    EXPECT_EQ(u16(f, 8), 0);
    EXPECT_EQ(u16(f, 10), 0);
    EXPECT_EQ(u16(f, 12), kWidth);
    EXPECT_EQ(u16(f, 14), kHeight);
    EXPECT_EQ(f[16], 8);
    EXPECT_EQ(f[17], 0x20);  // top row first
}

TEST(SmallFontFile, InkIsValueOneInsideGlyphRowsOneToSevenOnly) {
    const std::vector<uint8_t> f = read_asset("smallfont.tga");
    ASSERT_EQ(f.size(), size_t(kPixelOffset + kWidth * kHeight));
    // Which file bytes belong to rows 1-7 of some glyph, and which to row 0.
    std::vector<int> role(f.size(), 0);  // 0 nothing, 1 glyph row 0, 2 ink rows
    for (int i = 0; i < kSmallFontGlyphs; ++i) {
        const int top_left = uint16_t(SmallFontGlyphTable[i] + kGlyphTableBias);
        ASSERT_GE(top_left, kPixelOffset - kWidth) << i;
        ASSERT_LE(top_left + 7 * kWidth + 7, int(f.size()) - 1) << i;
        ASSERT_LE((top_left - kPixelOffset + kWidth) % kWidth, kWidth - 8) << "glyph " << i << " wraps";
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 8; ++x) {
                int& slot = role[top_left + kWidth * r + x];
                EXPECT_EQ(slot, 0) << "glyphs " << i << " overlap";
                slot = r == 0 ? 1 : 2;
            }
    }
    for (size_t k = kPixelOffset - kWidth; k < f.size(); ++k) {
        if (role[k] == 2)
            EXPECT_LE(f[k], 1) << "byte " << k;
        else
            EXPECT_EQ(f[k], 0) << "byte " << k << (role[k] == 1 ? " (a glyph's row 0)" : " (outside the glyphs)");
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
    for (auto [b, name] : {std::pair{hw::blob::SmallFont, "smallfont.tga"}, std::pair{hw::blob::PageText, "pages.txt"}}) {
        const std::vector<uint8_t> file = read_asset(name);
        ASSERT_EQ(hw::blob_size(b), file.size()) << name;
        std::vector<uint8_t> held(file.size());
        hw::far_copy_in(held.data(), hw::blob_address(b), 0, uint16_t(held.size()));
        EXPECT_EQ(held, file) << name;
    }
}

// ------------------------------------------------------------------ page text

// Reads the text as the writer does and checks every character's cell.
TEST(PageTextFile, KeepsToSixLinesOfFortyCharactersAndEndsWithZ) {
    const std::vector<uint8_t> text = read_asset("pages.txt");
    ASSERT_FALSE(text.empty());
    int pages = 0, line = 1, column = 0, characters_on_page = 0;
    bool ended = false;
    for (size_t k = 0; k < text.size() && !ended; ++k) {
        const uint8_t c = text[k];
        if (c == '\r' || c == '\n') continue;
        if (c == kTextEnd || c == kPageEnd) {
            ++pages;
            EXPECT_GT(characters_on_page, 0) << "page " << pages << " is empty";
            line = 1;
            column = 0;
            characters_on_page = 0;
            ended = c == kTextEnd;
        } else if (c == kLineEnd) {
            ++line;
            column = 0;
        } else {
            EXPECT_TRUE(c != 0 && std::strchr(SmallFontCharMap, c) != nullptr)
                << "byte " << k << " (" << int(c) << ") has no glyph";
            EXPECT_LE(line, int(kTextLines)) << "page " << pages + 1 << " has a line 7 (byte " << k << ")";
            EXPECT_LT(column, int(kTextColumns)) << "page " << pages + 1 << " line " << line << " is too long";
            ++column;
            if (c != ' ') ++characters_on_page;
        }
    }
    EXPECT_TRUE(ended) << "the text must end with 'Z'";
    EXPECT_GE(pages, 6);
    EXPECT_LE(text.size(), 65535u);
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
    writer_state = writer_state_code::composing;
    page_position = 0;
    text_line = 1;
    text_column = 0;
    odd_line_column = 78;
    even_line_column = 0;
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
