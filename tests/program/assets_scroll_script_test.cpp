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

std::vector<Frame> perform(const std::string& text) {
    Model m(text, colour_sets());
    return two_passes(m);
}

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
        const int frames = text.size() > 100 ? int(perform(text).size()) : 3000;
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
    const std::string text = read_asset("scroll.txt");
    const std::vector<Frame> frames = perform(text);
    for (const Fault& f : long_blank_stretches(frames, text)) ADD_FAILURE() << f.what;
    Stretch longest{0, 0};
    for (const Stretch& s : blank_stretches(frames, text))
        if (s.frames > longest.frames) longest = s;
    RecordProperty("longest_blank_frames", longest.frames);
    std::printf("longest stretch without readable text: %d frames (%.1f s) from %s; two passes: %zu frames\n",
                longest.frames, longest.frames / kFramesPerSecond, when(frames[longest.first]).c_str(), frames.size());
}

TEST(ScrollScript, ShowsEveryFadeOnWords) {
    const std::string text = read_asset("scroll.txt");
    for (const Fault& f : fades_without_words(perform(text), text, colour_sets())) ADD_FAILURE() << f.what;
}

TEST(ScrollScript, LetsTheTextOnScreenLeaveBeforeATurnBringsNewText) {
    const std::string text = read_asset("scroll.txt");
    for (const Fault& f : crowded_turns(perform(text), text)) ADD_FAILURE() << f.what;
}

TEST(ScrollScript, KeepsSentencesShortEnoughToFollow) {
    const std::string text = read_asset("scroll.txt");
    for (const Fault& f : long_sentences(perform(text), text)) ADD_FAILURE() << f.what;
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
        const std::vector<Frame> frames = perform(c.text);
        EXPECT_EQ(long_blank_stretches(frames, c.text).size(), c.blank);
        EXPECT_EQ(fades_without_words(frames, c.text, colour_sets()).size(), c.fade);
        EXPECT_EQ(crowded_turns(frames, c.text).size(), c.turn);
        EXPECT_EQ(long_sentences(frames, c.text).size(), c.sentence);
    }
}

}  // namespace
