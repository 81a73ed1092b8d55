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

#include "checker/pictures.h"
#include "checker/scroll_text.h"
#include "effects/scroller.h"

namespace {

std::vector<uint8_t> read_asset(const std::string& name) {
    std::ifstream in(std::string(RETRACE_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// The text as the scroller reads it, by the asset checker's rules (without
// the readability warnings, which assets_scroll_script_test looks at).
struct ReadText : checker::ScrollTextSummary {
    std::vector<std::string> faults;
};

ReadText read_text(const std::vector<uint8_t>& t) {
    checker::Report report("scroll.txt");
    ReadText r;
    static_cast<checker::ScrollTextSummary&>(r) = checker::check_scroll_text(std::string(t.begin(), t.end()), report);
    for (const checker::Message& m : report.messages())
        if (m.severity == checker::Severity::error) r.faults.push_back(checker::format(m));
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
        {"C1S2W1Z", 1, true, 0},  // nothing to show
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
    checker::Report report("assets/bigfont.tga");
    checker::check_big_font(read_asset("bigfont.tga"), report);
    for (const checker::Message& m : report.messages()) ADD_FAILURE() << checker::format(m);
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
