// The asset checker: each rule refuses a small broken file and says where,
// as FILE:LINE:COLUMN (texts) or FILE: byte N (pictures, the module); the
// built-in files pass; warnings leave a set usable.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "checker/asset_set.h"
#include "checker/pictures.h"
#include "effects/big_font.h"
#include "effects/small_font.h"
#include "music/kit/song.h"

namespace {

using checker::Message;

// Binary mode keeps the bytes as they are on disk, so the byte offsets the cases compute stay
// right. A file that does not open is a non-fatal failure naming it; the caller then goes on with
// an empty string.
std::string read_asset(const std::string& name) {
    std::ifstream in(std::string(RETRACE_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Read once, on the first call, and shared by reference from then on, so each set built in these
// tests falls back on the same bytes. The slot is the blob's enum value, the index the tests use
// again on `set.blobs`.
const checker::Blobs& built_in() {
    static const checker::Blobs blobs = [] {
        checker::Blobs b;
        for (const checker::AssetFile& f : checker::asset_files()) {
            // The bytes come from `blob_file`, the form the program uses, while the tests that
            // supply files look them up by `name`.
            const std::string bytes = read_asset(f.blob_file);
            b[int(f.blob)].assign(bytes.begin(), bytes.end());
        }
        return b;
    }();
    return blobs;
}

// The messages about a set of the given files, the folder called "set".
std::vector<Message> check(const std::map<std::string, std::string>& files, checker::AssetSet* out = nullptr) {
    // A fresh set for each call, so nothing carries over from one case to the next.
    checker::AssetSet set;
    // Stands in for the folder: the map's keys are file names and its values whole files. False
    // means the set has no such file, and `bytes` is then left untouched.
    const auto read = [&](const std::string& name, std::string& bytes) {
        const auto it = files.find(name);
        if (it == files.end()) return false;
        bytes = it->second;
        return true;
    };
    // The name "set" is what the expected places begin with, as in "set/scroll.txt:1:8: ".
    std::vector<Message> messages = checker::build_asset_set("set", read, built_in(), set);
    // Copied out whether or not there were errors, so a test that looks into the set checks the
    // messages as well.
    if (out) *out = set;
    return messages;
}

// Warnings are passed over, so a broken file that also reads badly is still judged by its error.
// The fallback text matches no expected place, so a rule that stays silent fails its case with a
// readable message.
std::string first_error(const std::vector<Message>& messages) {
    for (const Message& m : messages)
        if (m.severity == checker::Severity::error) return checker::format(m);
    return "(no error)";
}

// Takes the string by value, so the caller's good copy stays intact and calls can be nested to
// change two bytes. `at` must lie inside the string; the length never changes, which keeps size
// rules out of the way of the rule under test.
std::string patched(std::string bytes, size_t at, uint8_t value) {
    bytes[at] = char(value);
    return bytes;
}

// The byte form of a place, counted from 0 at the start of the file, headers included.
std::string byte_at(long at) { return ": byte " + std::to_string(at) + ": "; }

// The built-in colours.txt line by line, to break one line of.
struct ColoursText {
    std::vector<std::string> lines;
    ColoursText() {
        const std::string text = read_asset("colours.txt");
        // Splits at each newline and drops it. The step to `end + 1` relies on the last line
        // having its newline too; the loop then stops at the end of the text without adding an
        // empty line.
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
    }
    // The number (from 1) of the first line after line `after` that starts
    // with `start`.
    int line(const std::string& start, int after = 0) const {
        for (size_t i = size_t(after); i < lines.size(); ++i)
            if (lines[i].rfind(start, 0) == 0) return int(i) + 1;
        // The 0 returned after this failure is no line's number, as lines count from 1.
        ADD_FAILURE() << "no line " << start;
        return 0;
    }
    // The first colour line of table `name`.
    int first_colour(const std::string& name) const {
        for (int n = line("[" + name + "]");; ++n)
            if (!lines[size_t(n)].empty() && lines[size_t(n)][0] != ';') return n + 1;
    }
    // The text with line `n` replaced by `by` (dropped when `by` is null),
    // and `tail` appended.
    std::string with(int n, const char* by, const std::string& tail = "") const {
        // Line numbers start at 1, so n = 0 matches no line and gives the whole text back, which
        // is how the cases append a tail or put a line in front without breaking another.
        std::string t;
        for (size_t i = 0; i < lines.size(); ++i)
            if (int(i) + 1 != n)
                t += lines[i] + "\n";
            else if (by)
                t += std::string(by) + "\n";
        // The tail goes in as it is, so it brings its own newlines.
        return t + tail;
    }
    // Lines `first` to `last` dropped.
    std::string without(int first, int last) const {
        // Both ends are included and count from 1. Later lines move up, so an error about them is
        // expected at their new number.
        std::string t;
        for (size_t i = 0; i < lines.size(); ++i)
            if (int(i) + 1 < first || int(i) + 1 > last) t += lines[i] + "\n";
        return t;
    }
};

// The text form of a place; line and column both count from 1.
std::string at(int line, int column) { return ":" + std::to_string(line) + ":" + std::to_string(column) + ": "; }

// Here even a warning is a failure: every message is reported, not just the first error.
TEST(Checker, TheBuiltInFilesPass) {
    std::map<std::string, std::string> files;
    for (const checker::AssetFile& f : checker::asset_files()) files[f.name] = read_asset(f.name);
    for (const Message& m : check(files)) ADD_FAILURE() << checker::format(m);
    // The pages' source typesets to the committed page text.
    checker::AssetSet set;
    // Only the source is supplied, so the page text in the set has to come from typesetting it.
    for (const Message& m : check({{checker::kPagesSource, read_asset(checker::kPagesSource)}}, &set))
        ADD_FAILURE() << checker::format(m);
    // Compares byte for byte, so a change to the source or to the typesetting needs pages.txt
    // brought up to date with it.
    EXPECT_EQ(std::string(set.blobs[int(hw::blob::PageText)].begin(), set.blobs[int(hw::blob::PageText)].end()),
              read_asset("pages.txt"));
    EXPECT_EQ(set.from[int(hw::blob::PageText)], "set/pages_source.txt");
    // A `---` after the last page ends it and begins no other.
    checker::AssetSet ended;
    for (const Message& m :
         check({{checker::kPagesSource, read_asset(checker::kPagesSource) + "---\n; the end\n"}}, &ended))
        ADD_FAILURE() << checker::format(m);
    // Equality with the set built without the extra `---` shows that no empty page was added and
    // nothing else moved.
    EXPECT_EQ(ended.blobs[int(hw::blob::PageText)], set.blobs[int(hw::blob::PageText)]);
}

// Each case hands the checker one broken file, with the built-in ones for the rest, and compares
// the first error only. A case therefore has to break its own rule without tripping an earlier
// one.
TEST(Checker, EachRuleRefusesABrokenFileAndSaysWhere) {
    const std::string logo = read_asset("logo.tga"), big = read_asset("bigfont.tga");
    const std::string small = read_asset("smallfont.tga"), module = read_asset("music.hsc");
    const long pixels = checker::kTgaPixelOffset;
    // A small font glyph's row 1 (ink 0 or 1) and row 0 (always 0): glyph 'a'.
    const long small_a = uint16_t(SmallFontGlyphTable[31] + kGlyphTableBias);
    // The module's first cell, and an instrument it leaves undefined.
    const long cell = kit::kPatternsOffset;
    // Looks down from instrument 127 for a record of 12 zero bytes, so the highest such number is
    // taken. Searching the module instead of fixing a number lets the music change without
    // breaking the case.
    int undefined = 127;
    while (undefined > 0 && module.substr(size_t(undefined) * 12, 12) != std::string(12, '\0')) --undefined;
    const std::string alphabet = "abcdefghij";
    struct Case {
        const char* rule;
        const char* file;
        // The whole file as the checker reads it, not just the broken part.
        std::string bytes;
        std::string where;  // after "set/FILE"
        // Only a part, so the rest of the wording can change without touching the case.
        const char* what;   // a part of the message
    };
    // An emblem of blank rows but for the one a case breaks.
    const auto emblem = [](int broken_row, const std::string& row) {
        std::string text = "; the emblem\n";
        for (int r = 0; r < 5; ++r) text += (r == broken_row ? row : std::string(24, '.')) + "\n";
        return text;
    };
    const std::string blank_row(24, '.');
    const ColoursText colours;
    // Looked up instead of written as numbers, so editing the built-in colours.txt does not shift
    // the expected places. `red_set` is the line right under its comment, where the set's colour 0
    // stands.
    const int dots_table = colours.line("[dots]"), dots = colours.first_colour("dots"),
              red_set = colours.line("; set 1") + 1;
    const int vanishing_set = colours.line("; set 5") + 1, emblem_table = colours.line("[emblem]");
    // As the count of lines this is also the last line's number, so an appended tail begins at
    // last + 1.
    const int last = int(colours.lines.size());
    // Expected places follow from how each file is broken. 70000 bytes are 4465 over 65535. Two
    // characters of "> " and 38 allowed letters put the first one too many at column 41. Pixel
    // offset 330 is 320 + 10, so pixel (10, 1). Cutting 100 bytes off the module leaves 1052 of
    // its last 1152-byte pattern, which is reported at that pattern's start. Dropping a [dots]
    // colour moves [logo] up a line, hence the - 1.
    const Case cases[] = {
        {"colour code digit", "scroll.txt", "hello C9 there Z", ":1:8: ", "C takes a colour set 0-5"},
        {"speed code digit", "scroll.txt", "hello\n Sx Z", ":2:3: ", "S takes a speed 0-3"},
        {"direction code digit", "scroll.txt", "ab W3 Z", ":1:5: ", "W takes a direction"},
        {"capital letter", "scroll.txt", "hi Hello Z", ":1:4: ", "'H' is not in the big font"},
        {"code at the end", "scroll.txt", "abc C", ":1:5: ", "has no digit"},
        {"nothing to show", "scroll.txt", " C1 \n Z", ":1:1: ", "shows nothing"},
        {"longer than a segment", "scroll.txt", std::string(70000, 'a'), ": ", "70000 bytes, 4465 more"},
        {"capital in the pages", "pages_source.txt", "> fine\n# Hello", ":2:3: ", "'H' is not in the small font"},
        {"seven lines", "pages_source.txt", "a\nb\nc\nd\ne\nf\ng\n", ":7:1: ", "at most 6 lines"},
        {"line too long", "pages_source.txt", "> " + std::string(39, 'a'), ":1:41: ", "38 characters at most"},
        {"empty page", "pages_source.txt", "hello\n---\n---\nworld\n", ":3:1: ", "an empty page"},
        {"empty first page", "pages_source.txt", "; pages\n---\nhello\n---\n", ":1:1: ", "an empty page"},
        {"too many words", "pages_source.txt", "> a b c d e f g h i j\n> k l m n o p q r s t\n> u v w x y z 1 2 3 4\n",
         ":1:1: ", "too many words"},
        {"typeset page: capital", "pages.txt", "ok N\nHi Z\n", ":2:1: ", "'H' is not in the small font"},
        {"typeset page: long line", "pages.txt", std::string(41, 'a') + "Z", ":1:41: ", "at most 40 characters"},
        {"typeset page: seventh line", "pages.txt", "aNbNcNdNeNfNgZ", ":1:13: ", "at most 6 lines"},
        {"typeset page: no end", "pages.txt", "abcN\nabcM\n", ":3:1: ", "no Z"},
        {"typeset page: empty page", "pages.txt", "abcM  NMabcZ", ":1:5: ", "an empty page"},
        {"picture size", "logo.tga", logo.substr(0, logo.size() - 1), ": ", "34705 bytes; a 320 x 106"},
        {"picture header", "logo.tga", patched(logo, 12, 0x30), byte_at(12), "320 pixels wide: 320, not 304"},
        {"picture type", "bigfont.tga", patched(big, 2, 9), byte_at(2), "image type 1"},
        {"logo shade", "logo.tga", patched(logo, size_t(pixels + 50 * 320 + 100), 15), byte_at(pixels + 50 * 320 + 100),
         "pixel (100, 50) is 15"},
        {"logo margin", "logo.tga", patched(logo, size_t(pixels + 320 + 1), 3), byte_at(pixels + 320 + 1),
         "pixel (1, 1) lies outside"},
        {"big font shade", "bigfont.tga", patched(big, size_t(pixels + 330), 7), byte_at(pixels + 330),
         "pixel (10, 1) is 7"},
        {"big font gap", "bigfont.tga", patched(big, size_t(BigFontGlyphTable[1] + 320 * 5 + 15), 3),
         byte_at(BigFontGlyphTable[1] + 320 * 5 + 15), "glyph 'b' has ink in its first or last column"},
        {"big font blank glyph", "bigfont.tga",
         [&] {
             std::string f = big;
             // Clears 16 rows of 16 pixels, 320 bytes apart. The whole glyph has to go, since any
             // ink left would keep it from being blank.
             for (int r = 0; r < 16; ++r)
                 for (int j = 0; j < 16; ++j) f[size_t(BigFontGlyphTable[2] + 320 * r + j)] = 0;
             return f;
         }(),
         byte_at(BigFontGlyphTable[2]), "glyph 'c' is blank"},
        {"small font ink value", "smallfont.tga", patched(small, size_t(small_a + 320 * 3 + 2), 2),
         byte_at(small_a + 320 * 3 + 2), "is 2; ink is 1"},
        {"small font row 0", "smallfont.tga", patched(small, size_t(small_a + 2), 1), byte_at(small_a + 2),
         "outside the glyphs' rows 1-7"},
        {"emblem row too short", "emblem.txt", emblem(1, std::string(23, '.')),
         ":3:24: ", "a row is 24 characters, not 23"},
        {"emblem row too long", "emblem.txt", emblem(4, blank_row + "."), ":6:25: ", "a row is 24 characters, not 25"},
        {"emblem colour", "emblem.txt", emblem(0, "..7" + std::string(21, '.')), ":2:3: ", "'7' is neither"},
        {"emblem last column", "emblem.txt", emblem(2, std::string(23, '.') + "1"),
         ":4:24: ", "the last column stays '.'"},
        {"emblem of four rows", "emblem.txt", emblem(4, "; not a row"), ":7:1: ", "5 rows, not 4"},
        {"emblem of six rows", "emblem.txt", emblem(-1, "") + blank_row + "\n", ":7:1: ", "this is one more"},
        {"colour above 15", "colours.txt", colours.with(dots, "15 16 15"), at(dots, 4), "16 is more than 15"},
        {"colour not a number", "colours.txt", colours.with(dots, " 9 7 x9"), at(dots, 6), "'x9' is not a number"},
        {"colour of two numbers", "colours.txt", colours.with(dots, "15 13 ; no blue"), at(dots, 6), "not 2"},
        {"colour of four numbers", "colours.txt", colours.with(dots, "15 13 15 1"), at(dots, 10), "a fourth"},
        {"colour before the tables", "colours.txt", "1 2 3\n" + colours.with(0, nullptr), at(1, 1),
         "before the first table"},
        {"unknown table", "colours.txt", colours.with(dots_table, "  [dot]"), at(dots_table, 3),
         "'[dot]' is not a table; the tables are [scroller], [text], [dots], [logo] and [emblem]"},
        {"table twice", "colours.txt", colours.with(0, nullptr, "[dots]\n1 1 1\n"), at(last + 1, 1),
         "[dots] a second time"},
        {"table one colour short", "colours.txt", colours.with(dots + 2, nullptr), at(colours.line("[logo]") - 1, 1),
         "[dots] has 2 colours, not 3 (one for each speed class)"},
        {"table one colour long", "colours.txt", colours.with(0, nullptr, "0 0 0\n"), at(last + 1, 1),
         "[emblem] has 6 colours (the drawing's digits 1-6); this is one more"},
        {"table missing", "colours.txt", colours.without(emblem_table, last), at(emblem_table, 1), "no [emblem] table"},
        {"scroller background", "colours.txt", colours.with(red_set, " 1 4 4"), at(red_set, 2),
         "colour 0 of every set is the strip's background, 1 4 3"},
        {"vanishing set", "colours.txt", colours.with(vanishing_set + 3, "2 5 4"), at(vanishing_set + 3, 1),
         "set 5 is all background"},
        {"module cut short", "music.hsc", module.substr(0, module.size() - 100), byte_at(long(module.size()) - 1152),
         "1052 bytes past the last whole pattern"},
        {"module too short", "music.hsc", module.substr(0, 1000), ": ", "1000 bytes; instruments, order list"},
        {"order plays a missing pattern", "music.hsc", patched(module, kit::kOrderListOffset + 1, 60),
         byte_at(kit::kOrderListOffset + 1), "position 1 plays pattern 60"},
        {"order starts with a jump", "music.hsc", patched(module, kit::kOrderListOffset, 0x81),
         byte_at(kit::kOrderListOffset), "position 0 holds the jump 81h"},
        {"jump past the list", "music.hsc", patched(module, kit::kOrderListOffset + 1, 0x80 + 49),
         byte_at(kit::kOrderListOffset + 1), "leads to position 49"},
        {"note out of range", "music.hsc", patched(module, size_t(cell), 0x61), byte_at(cell),
         "pattern 0 row 0 channel 0: note 61h"},
        {"undefined instrument", "music.hsc",
         patched(patched(module, size_t(cell), 0x80), size_t(cell + 1), uint8_t(undefined)), byte_at(cell + 1),
         "is not defined"},
    };
    for (const Case& c : cases) {
        // Adds the rule's name to failures inside the loop, which otherwise share the same source
        // lines for every case.
        SCOPED_TRACE(c.rule);
        const std::string message = first_error(check({{c.file, c.bytes}}));
        const std::string place = "set/" + std::string(c.file) + c.where;
        // Only the start is compared, as the wording follows the place. `substr` stops at the end
        // of a short message, so "(no error)" gives a plain mismatch.
        EXPECT_EQ(message.substr(0, place.size()), place) << message;
        EXPECT_NE(message.find(c.what), std::string::npos) << message;
    }
}

// How the text reads on the screen is a warning: the set stays usable.
TEST(Checker, ReadabilityIsAWarningAtTheTextsPlace) {
    // The 40 blanks are what leaves the screen without text; the words on both sides are fine by
    // themselves.
    const std::vector<Message> messages = check({{"scroll.txt", "hello" + std::string(40, ' ') + "\nthere Z"}});
    // ASSERT, not EXPECT: the lines below index messages[0], so the test must stop if there is
    // none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].severity, checker::Severity::warning);
    EXPECT_EQ(messages[0].file, "set/scroll.txt");
    EXPECT_EQ(messages[0].line, 1);  // the blanks after "hello"
    // "hello" fills columns 1 to 5, so the warning must point behind it. Just where is left open.
    EXPECT_GT(messages[0].column, 5);
    EXPECT_NE(checker::format(messages[0]).find(": warning: nothing readable"), std::string::npos)
        << checker::format(messages[0]);
    EXPECT_FALSE(checker::has_errors(messages));
}

// The scroll text reads in the set's colours: a set whose red glyphs are the
// strip's background leaves the text unreadable after C1.
TEST(Checker, TheScrollTextReadsInTheSetsColours) {
    const ColoursText colours;
    // The set's first colour line, its colour 0, which is the background.
    const int red = colours.line("; set 1") + 1;
    std::string hidden_red;
    for (size_t i = 0; i < colours.lines.size(); ++i)
        hidden_red += (int(i) + 1 > red && int(i) + 1 < red + 7 ? std::string(" 1 4 3") : colours.lines[i]) + "\n";
    const std::string text = "S2 look, the text is red now C1 and it stays red to the end of the script. Z";
    // The same text with the built-in colours must give no message at all, so what the next check
    // reports is due to the colours alone.
    for (const Message& m : check({{"scroll.txt", text}})) ADD_FAILURE() << checker::format(m);
    checker::AssetSet set;
    const std::vector<Message> messages = check({{"scroll.txt", text}, {"colours.txt", hidden_red}}, &set);
    EXPECT_FALSE(checker::has_errors(messages));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].file, "set/scroll.txt");
    EXPECT_EQ(messages[0].severity, checker::Severity::warning) << checker::format(messages[0]);
    EXPECT_EQ(set.from[int(hw::blob::ColourTables)], "set/colours.txt");
    // A set is 7 colours of 3 bytes, so set 1 begins at 21 and its colour 1 at 24. The value is
    // the 1 of " 1 4 3", which shows that the set holds the changed table and not the built-in
    // one.
    EXPECT_EQ(set.blobs[int(hw::blob::ColourTables)][21 + 3], 1) << "set 1, colour 1, red";
}

// A file the set does not have is the built-in one; pages_source.txt wins
// over pages.txt beside it, with a warning.
TEST(Checker, TakesTheBuiltInFileForOneTheSetLacks) {
    checker::AssetSet set;
    // "xZ" is deliberately not what "> hello" typesets to, so the test can tell which file was
    // used and the warning about the difference is due.
    const std::vector<Message> messages =
        check({{"scroll.txt", "S2 hello, world! Z"}, {"pages_source.txt", "> hello\n"}, {"pages.txt", "xZ"}}, &set);
    ASSERT_EQ(messages.size(), 1u) << checker::format(messages[0]);
    // Compared in full, unlike the cases above, as this message has to name both files and say
    // which one counts.
    EXPECT_EQ(checker::format(messages[0]),
              "set/pages_source.txt:1:1: warning: typeset from here; pages.txt beside it is not what this source "
              "gives, and is not used");
    const std::vector<uint8_t>& pages = set.blobs[int(hw::blob::PageText)];
    // 18 blanks and the 5 letters leave 17 of the 40 columns, so the line stands in the middle.
    // The x of pages.txt must not appear.
    EXPECT_EQ(std::string(pages.begin(), pages.end()), std::string(18, ' ') + "helloZ\n");
    // A file that was not supplied comes through byte for byte, untouched by the others in the
    // set.
    EXPECT_EQ(set.blobs[int(hw::blob::MusicModule)], built_in()[int(hw::blob::MusicModule)]);
    EXPECT_EQ(set.from[int(hw::blob::MusicModule)], "");
    EXPECT_EQ(set.from[int(hw::blob::ScrollText)], "set/scroll.txt");
}

}  // namespace
