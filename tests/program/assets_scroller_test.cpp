// The scroller's built-in files keep the rules the scroller relies on: the
// text's codes and their digits, its end, its characters; the font's header,
// bands and pixel values. (That the font is what its art gives is checked by
// the test assets.bigfont_regenerates.)
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "effects/scroller.h"

namespace {

std::vector<uint8_t> read_asset(const std::string& name) {
    std::ifstream in(std::string(RETRACE_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The text as the scroller reads it, up to its end code.
struct ReadText {
    size_t end = 0;  // offset of the first Z or NUL
    bool ended = false;
    int characters = 0;
    std::set<std::string> codes;  // "C0", "S1", ...
    std::vector<std::string> faults;
    // The state at the end code, from the start-up presets.
    int colour = 2, speed = 1, direction = 1;
};

ReadText read_text(const std::vector<uint8_t>& t) {
    ReadText r;
    const std::string map = BigFontCharMap;
    size_t i = 0;
    for (; i < t.size(); ++i) {
        const uint8_t b = t[i];
        if (b == 'Z' || b == 0) {
            r.ended = true;
            break;
        }
        if (b == 'C' || b == 'S' || b == 'W') {
            if (i + 1 == t.size()) {
                r.faults.push_back("a code without its digit at the end");
                break;
            }
            const uint8_t d = t[++i];
            r.codes.insert(std::string(1, char(b)) + char(d));
            const char* allowed = b == 'C' ? "012345" : b == 'S' ? "0123" : "12";
            if (std::string(allowed).find(char(d)) == std::string::npos)
                r.faults.push_back("offset " + std::to_string(i) + ": " + char(b) + " with digit " + std::to_string(d));
            if (b == 'C') r.colour = d - '0';
            if (b == 'S' && d != '0') r.speed = d - '0';
            if (b == 'W') r.direction = d - '0';
            continue;
        }
        if (b == '\n') {
            ++r.characters;  // a blank cell
            continue;
        }
        if (map.find(char(b)) == std::string::npos) {
            r.faults.push_back("offset " + std::to_string(i) + ": byte " + std::to_string(b) +
                               " is not in the font (an uppercase letter or a code letter's mistake?)");
            continue;
        }
        ++r.characters;
    }
    r.end = i;
    return r;
}

TEST(ScrollTextAsset, KeepsTheRulesOfTheFormat) {
    const std::vector<uint8_t> text = read_asset("scroll.txt");
    ASSERT_LE(text.size(), 65535u) << "positions are 16 bits";
    const ReadText r = read_text(text);
    EXPECT_TRUE(r.ended) << "the text ends with Z";
    EXPECT_GE(r.characters, 1);
    for (const std::string& f : r.faults) ADD_FAILURE() << f;
}

TEST(ScrollTextAsset, ShowsEveryCodeAndComesBackToTheStart) {
    const ReadText r = read_text(read_asset("scroll.txt"));
    for (const char* code : {"C0", "C1", "C2", "C3", "C4", "C5", "S0", "S1", "S2", "S3", "W1", "W2"})
        EXPECT_TRUE(r.codes.count(code)) << code << " is never used";
    // So that every pass through the text looks like the first.
    EXPECT_EQ(r.colour, 2) << "the colour set of the start";
    EXPECT_EQ(r.speed, 1) << "the speed of the start";
    EXPECT_EQ(r.direction, 1) << "toward the left, as at the start";
    EXPECT_GE(r.characters, 1500) << "a few hundred words";
}

TEST(ScrollTextAsset, TheRuleCheckCatchesFaults) {
    struct Case {
        std::string text;
        size_t faults;
        bool ended;
        int characters;
    };
    const Case cases[] = {
        {"abc Z", 0, true, 4},
        {"abc", 0, false, 3},
        {std::string("ab\0cd", 5), 0, true, 2},
        {"C6aZ", 1, true, 1},
        {"S4aZ", 1, true, 1},
        {"W0aZ", 1, true, 1},
        {"hello Sir Z", 1, true, 8},  // 'S' eats the 'i'; the 'r' is fine
        {"Hello Z", 1, true, 5},
        {"C1S2W1Z", 0, true, 0},
        {"abC", 1, false, 2},
        {"ab C1 Z nothing read after the end: Q", 0, true, 4},
    };
    for (const Case& c : cases) {
        const ReadText r = read_text(std::vector<uint8_t>(c.text.begin(), c.text.end()));
        EXPECT_EQ(r.faults.size(), c.faults) << c.text;
        EXPECT_EQ(r.ended, c.ended) << c.text;
        EXPECT_EQ(r.characters, c.characters) << c.text;
    }
}

TEST(BigFontAsset, KeepsTheFormat) {
    const std::vector<uint8_t> f = read_asset("bigfont.tga");
    constexpr size_t kPixels = 786, kWidth = 320, kHeight = 48;
    ASSERT_EQ(f.size(), kPixels + kWidth * kHeight);
    auto u16 = [&](size_t at) { return f[at] | f[at + 1] << 8; };
    EXPECT_EQ(f[0], 0) << "no identification field";
    EXPECT_EQ(f[1], 1) << "colour-mapped";
    EXPECT_EQ(f[2], 1) << "uncompressed, colour-mapped";
    EXPECT_EQ(u16(3), 0);
    EXPECT_EQ(u16(5), 256);
    EXPECT_EQ(f[7], 24);
    EXPECT_EQ(u16(8), 0);
    EXPECT_EQ(u16(10), 0);
    EXPECT_EQ(u16(12), 320);
    EXPECT_EQ(u16(14), 48);
    EXPECT_EQ(f[16], 8);
    EXPECT_EQ(f[17], 0x20) << "top row first";
    for (size_t i = kPixels; i < f.size(); ++i) ASSERT_LE(f[i], 6) << "pixel value at byte " << i;

    // Every glyph is where the glyph table points; all but the space have
    // ink, and the outer columns stay empty as the gap between characters.
    const std::string map = BigFontCharMap;
    for (size_t g = 0; g < map.size(); ++g) {
        int ink = 0, edge = 0;
        for (int r = 0; r < 16; ++r) {
            for (int j = 0; j < 16; ++j) {
                const uint8_t v = f[BigFontGlyphTable[g] + kWidth * r + j];
                ink += v != 0;
                if ((j == 0 || j == 15) && v != 0) ++edge;
            }
        }
        if (map[g] == ' ') {
            EXPECT_EQ(ink, 0) << "the space is blank";
        } else {
            EXPECT_GT(ink, 0) << "glyph '" << map[g] << "'";
        }
        EXPECT_EQ(edge, 0) << "glyph '" << map[g] << "'";
    }
    // The unused cells of the last band stay empty.
    for (int r = 32; r < 48; ++r)
        for (size_t x = 16 * 6; x < kWidth; ++x) ASSERT_EQ(f[kPixels + kWidth * r + x], 0) << x << "," << r;
}

// Shown at 4:3 a pixel is 1.67 times as wide as it is high: the letters and
// digits are drawn 9 to 12 columns wide and 15 or 16 rows high, with every
// shade of the bevel, and no glyph has ink outside columns 1-14.
TEST(BigFontAsset, LettersAndDigitsAreDrawnForTheScreensTallPixels) {
    const std::vector<uint8_t> f = read_asset("bigfont.tga");
    ASSERT_EQ(f.size(), 786u + 320 * 48);
    const std::string map = BigFontCharMap;
    for (size_t g = 0; g < map.size(); ++g) {
        const char c = map[g];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) continue;
        int left = 16, right = -1, top = 16, bottom = -1;
        std::set<int> shades;
        for (int r = 0; r < 16; ++r)
            for (int j = 0; j < 16; ++j)
                if (const uint8_t v = f[BigFontGlyphTable[g] + 320 * r + j]) {
                    left = std::min(left, j);
                    right = std::max(right, j);
                    top = std::min(top, r);
                    bottom = std::max(bottom, r);
                    shades.insert(v);
                }
        EXPECT_GE(right - left + 1, 9) << "'" << c << "' width";
        EXPECT_LE(right - left + 1, 12) << "'" << c << "' width";
        EXPECT_GE(bottom - top + 1, 15) << "'" << c << "' height";
        EXPECT_GE(shades.size(), 5u) << "'" << c << "' uses few shades";
    }
}

}  // namespace
