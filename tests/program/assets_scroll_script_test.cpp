// The scroll text as a performance: a model of what the scroller shows frame
// by frame (scroll_script.h), held to the real scroller on the emulated PC,
// then the built-in text judged by it: no long stretch without anything to
// read, every fade seen on words, turns that do not crowd, sentences short
// enough to follow.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checker/scroll_script.h"
#include "display/palette.h"
#include "effects/scroller.h"
#include "palette_tables.h"
#include "scroller_presets.h"
#include "support/program_fixture.h"

namespace {

using namespace scroll_script;

std::string read_asset(const std::string& name) {
    std::ifstream in(std::string(RETRACE_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The colour sets as the program fades through them: the stored 4-bit values
// in the DAC's 6-bit range, as load_palette_tables leaves them (which the
// model test below confirms frame by frame).
const std::vector<uint8_t>& colour_sets() {
    static const std::vector<uint8_t> sets = [] {
        std::vector<uint8_t> v = palette_tables::all()[2].initial;
        for (uint8_t& b : v) b = uint8_t(b << 2);
        return v;
    }();
    return sets;
}

// Two passes of the text through the model and the rules.
struct Performed : Performance {
    explicit Performed(const std::string& text) : Performance(text, colour_sets()) { play_through(); }
};

class ScrollScriptModel : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        enter_split_mode();
        palette_tables::restore();
        load_palette_tables();  // the 6-bit colours the fade works on
        preset_scroller();
        fade_frame_count = 0;
        clear_scroll_buffer();
    }
};

// The model and the program, frame by frame through the built-in text twice
// and through a text that uses every code in quick succession: the same
// state, the same colours, and in the window the same pixels.
TEST_F(ScrollScriptModel, FollowsTheScrollerFrameByFrame) {
    const std::string font = read_asset("bigfont.tga");
    for (const std::string& text :
         {read_asset("scroll.txt"), std::string("ab S3cdS0efS2ghW2ij C5klmnopqrstW1uvC0wxyz S0S0S1 Z")}) {
        SetUp();
        load_blob(hw::blob::ScrollText, std::vector<uint8_t>(text.begin(), text.end()));
        Model m(text, colour_sets());
        const int frames = text.size() > 100 ? Performed(text).frames() : 3000;
        for (int n = 1; n <= frames; ++n) {
            fade_scroller_colours();
            step_scroller();
            const Frame f = m.step();
            ASSERT_EQ(scroll_position, f.state.position) << "frame " << n;
            ASSERT_EQ(scroll_speed, f.state.speed) << "frame " << n;
            ASSERT_EQ(scroll_direction == scroll_direction_code::toward_left, f.state.direction == kTowardLeft)
                << "frame " << n;
            ASSERT_EQ(scroller_colour_set, f.state.colour_set) << "frame " << n;
            for (size_t k = 0; k < f.state.colours.size(); ++k)
                ASSERT_EQ(scroller_colours[k], f.state.colours[k]) << "frame " << n << " colour byte " << k;
            for (int x = kWindowFirst; x < kWindowEnd; ++x) {
                const int cell = f.cells[size_t(x)];
                int glyph = -1;
                if (cell != kNoCell) {
                    const char c = text[size_t(cell / kCell)];
                    const char* at = std::strchr(BigFontCharMap, c);
                    glyph = int((at && c ? at : std::strchr(BigFontCharMap, ' ')) - BigFontCharMap);
                }
                for (int r = 0; r < 16; ++r) {
                    const int want = glyph < 0
                                         ? kScrollerColourIndex
                                         : uint8_t(uint8_t(font[BigFontGlyphTable[glyph] + 320 * r + cell % kCell]) +
                                                   kScrollerColourIndex);
                    ASSERT_EQ(ScrollBuffer[r][x], want) << "frame " << n << " column " << x << " row " << r;
                }
            }
        }
    }
    palette_tables::restore();
}

// ------------------------------------------------------------ the built-in text

TEST(ScrollScript, HasNoLongStretchWithoutReadableText) {
    const Performed p(read_asset("scroll.txt"));
    for (const Fault& f : p.blank_stretches().faults()) ADD_FAILURE() << f.what;
    const Stretch& longest = p.blank_stretches().longest();
    RecordProperty("longest_blank_frames", longest.frames);
    std::printf("longest stretch without readable text: %d frames (%.1f s) from %s; two passes: %d frames\n",
                longest.frames, longest.frames / kFramesPerSecond, when(longest.first.number).c_str(), p.frames());
}

TEST(ScrollScript, ShowsEveryFadeOnWords) {
    const Performed p(read_asset("scroll.txt"));
    for (const Fault& f : p.fades_without_words()) ADD_FAILURE() << f.what;
}

TEST(ScrollScript, LetsTheTextOnScreenLeaveBeforeATurnBringsNewText) {
    const Performed p(read_asset("scroll.txt"));
    for (const Fault& f : p.crowded_turns()) ADD_FAILURE() << f.what;
}

TEST(ScrollScript, KeepsSentencesShortEnoughToFollow) {
    const Performed p(read_asset("scroll.txt"));
    for (const Fault& f : p.long_sentences()) ADD_FAILURE() << f.what;
}

// The rules find the faults they are for, in small texts.
TEST(ScrollScript, RulesCatchTheirFaults) {
    const std::string blanks(24, ' ');  // more than the window's 20 cells
    const std::string gap(40, ' ');     // 20 cells more: 320 frames at the slow speed
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    struct Case {
        const char* what;
        std::string text;
        size_t blank, fade, turn, sentence;  // faults expected of each rule
    };
    const Case cases[] = {
        {"a good little text", "S2 hello there. " + alphabet + " Z", 0, 0, 0, 0},
        {"a few blanks between words", "hello" + blanks + "there Z", 0, 0, 0, 0},
        {"many blanks between words", "hello" + gap + "there Z", 1, 0, 0, 0},
        {"a hidden stretch", "hello there C5" + alphabet + "C2 hello again. Z", 1, 0, 0, 0},
        {"a fade with nothing on the screen", "hello there" + blanks + "C3" + blanks + "blue Z", 1, 1, 0, 0},
        // Both turns: the letters that turned meet the alphabet again at the start.
        {"a turn into the old text", alphabet + "W2 zyxwvutsrqponW1 Z", 0, 0, 2, 0},
        {"a turn with a screen of blanks", "S3" + alphabet + "W2" + blanks + "cbaW1" + blanks + "S1 Z", 0, 0, 0, 0},
        {"a long sentence", "S1 " + alphabet + alphabet + alphabet + ". Z", 0, 0, 0, 1},
        {"the same sentence faster", "S3 " + alphabet + alphabet + alphabet + ". S1Z", 0, 0, 0, 0},
        // The ellipsis ends a sentence as a full stop does.
        {"three sentences, each ended by an ellipsis", "S1 " + alphabet + "~ " + alphabet + "~ " + alphabet + ". Z", 0,
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Performed p(c.text);
        EXPECT_EQ(p.blank_stretches().faults().size(), c.blank);
        EXPECT_EQ(p.fades_without_words().size(), c.fade);
        EXPECT_EQ(p.crowded_turns().size(), c.turn);
        EXPECT_EQ(p.long_sentences().size(), c.sentence);
    }
}

}  // namespace

// ------------------------------------------------------------ a place in the text

// The text played from a place begins with the codes that give the scroller
// the state the codes before the place leave it in, and only those.
TEST(ScrollScript, PlayedFromAPlaceCarriesTheStateTheCodesBeforeItSet) {
    struct Case {
        const char* what;
        std::string text;
        size_t offset;
        std::string played;
    };
    const Case cases[] = {
        {"the start", "ab C3cd Z", 0, "ab C3cd Z"},
        {"the codes the text begins with", "C3ab Z", 1, "C3ab Z"},
        // The codes before the character are read with it, in one fetch.
        {"after a colour and a speed", "ab C3S2cd ef Z", 7, "C3S2cd ef ab Z"},
        {"a code's digit", "ab C3S2cd Z", 4, "C3S2cd ab Z"},
        {"the last of two speeds, the last direction", "S3aW2bS2cW1d Z", 11, "W2S2W1d S3aW2bS2cZ"},
        {"a colour set the text begins with", "C4ab C1cd Z", 8, "C1d C4ab C1cZ"},
        // The stop is over, and the speed it ends in comes from before the
        // text's start: nothing decides it.
        {"after a stop", "ab S0cd S2 Z", 6, "d S2 ab S0cZ"},
        {"a stop's fetch", "S2ab S0cd Z", 7, "S2S0cd S2ab Z"},
        {"a speed a stop ended in", "aS3b S0cd Z", 8, "S3d aS3b S0cZ"},
        {"a stop that holds for good", "S0S0ab Z", 5, "S0S0b S0S0aZ"},
        {"the end", "ab C3cd Z", 8, "ab C3cd Z"},
        {"what follows the end is not played", "ab C3cd Zxy", 5, "C3cd ab Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(played_from(c.text, c.offset), c.played);
    }
}

// The scroller's state at each character of the built-in text, the first
// time it comes there and after a wrap, is the state it has there when the
// text is played from that character; the same for the text without its
// first codes and with others at its end, whose settings before its first
// codes come from the start-up state the first time and from its end after
// a wrap.
TEST(ScrollScript, PlayedFromAPlacePerformsAsTheTextDoesThere) {
    // The state each byte is drawn with, in each pass.
    auto drawn = [](const std::string& t) {
        std::vector<std::vector<State>> states(t.size());
        Model m(t, colour_sets());
        for (int n = 0; m.wraps() < 2 && n < Performance::kMostFrames; ++n) {
            const Frame f = m.step();
            if (f.fetched != kNoCell) states[size_t(f.fetched)].push_back(f.state);
        }
        return states;
    };
    auto same = [](const State& a, const State& b) {
        return a.colour_set == b.colour_set && a.direction == b.direction && a.speed == b.speed &&
               (a.speed != 0 || a.saved_speed == b.saved_speed);
    };
    const std::string built_in = read_asset("scroll.txt");
    size_t first_codes = 0;
    while (is_code(uint8_t(built_in[first_codes]))) first_codes += 2;
    ASSERT_GT(first_codes, 0u);
    // Without them, and with other settings at its end.
    std::string unset = built_in.substr(first_codes);
    unset.insert(played_end(unset), "C4S3");
    for (const std::string& text : {built_in, unset}) {
        const std::vector<std::vector<State>> own = drawn(text);
        int places = 0, undecided = 0;
        for (size_t at = 1; at < played_end(text); ++at) {
            // Each character after a code, and every 16th other one.
            const bool after_code = at >= 2 && is_code(uint8_t(text[at - 2]));
            if (own[at].size() != 2 || (!after_code && at % 16 != 0)) continue;
            SCOPED_TRACE("at " + std::to_string(at) + ": " + around(text, int(at)));
            const std::string played = played_from(text, at);
            // Its first character is the one at `at`.
            size_t first = 0;
            while (is_code(uint8_t(played[first]))) first += 2;
            ASSERT_EQ(played[first], text[at]);
            const std::vector<std::vector<State>> then = drawn(played);
            ASSERT_GE(then[first].size(), 2u);  // the wrap's fetch may come to it a third time
            EXPECT_TRUE(same(then[first][0], own[at][0])) << "the first time";
            EXPECT_TRUE(same(then[first][1], own[at][1])) << "after a wrap";
            ++places;
            undecided += !same(own[at][0], own[at][1]);
        }
        std::printf("%d places, %d of them in a different state after a wrap\n", places, undecided);
        EXPECT_GT(places, 100);
        if (text != built_in) {
            EXPECT_GT(undecided, 0);
        }
    }
}
