// retrace --assets DIR: the intro played with the files of a folder. The test
// set (tests/maker/set: its own scroll text, pages, emblem, logo colours and
// a one-pattern tune) and parts of it, each run against the built-in assets:
// the frames differ only where the assets differ (the colours only in the
// palette entries of the table changed), the sound only with the module; a broken
// file stops the run with its place and exit 2, a warning does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "png_read.h"
#include "subprocess.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kTestSet = RETRACE_SOURCE_DIR "/tests/maker/set";
constexpr int kFrames = 1500;  // the first page is on the screen by then

// Frame rows as scanned out: the scroller's 16 rows at the foot of the lower
// screen, and the text writer's six lines (rows 1-7 of each 8-row glyph
// carry ink; the lines stand 20 rows apart), and the emblem's five rows at
// the very foot.
struct Band {
    uint32_t first, last;
};
constexpr Band kScrollerRows = {377, 392};
constexpr Band kPageRows = {202, 308};
constexpr Band kEmblemRows = {395, 399};
// The scroller's seven colours, which its colour codes fade, and the logo's
// 32.
constexpr Band kScrollerColours = {153, 159};
constexpr Band kLogoColours = {121, 152};

bool in(const Band& b, uint32_t y) { return y >= b.first && y <= b.last; }

std::string frame_name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", n);
    return name;
}

// What differs between two runs' frames.
struct Differences {
    bool scroller = false, page = false, emblem = false, elsewhere = false;
    bool scroller_colours = false, logo_colours = false, other_colours = false;
    std::string first_elsewhere;
};

Differences compare_frames(const std::string& a, const std::string& b) {
    Differences d;
    for (int n = 1; n <= kFrames; ++n) {
        const PngImage x = read_png(a + "/" + frame_name(n)), y = read_png(b + "/" + frame_name(n));
        EXPECT_TRUE(x.ok && y.ok) << frame_name(n);
        if (!x.ok || !y.ok || x.width != y.width || x.height != y.height) return d;
        for (uint32_t row = 0; row < x.height; ++row) {
            const auto* p = &x.pixels[row * x.width];
            const auto* q = &y.pixels[row * y.width];
            if (std::equal(p, p + x.width, q)) continue;
            if (in(kScrollerRows, row)) {
                d.scroller = true;
            } else if (in(kPageRows, row)) {
                d.page = true;
            } else if (in(kEmblemRows, row)) {
                d.emblem = true;
            } else if (!d.elsewhere) {
                d.elsewhere = true;
                d.first_elsewhere = frame_name(n) + " row " + std::to_string(row);
            }
        }
        for (size_t c = 0; c < x.palette.size() && c < y.palette.size(); ++c) {
            const bool same = x.palette[c].red == y.palette[c].red && x.palette[c].green == y.palette[c].green &&
                              x.palette[c].blue == y.palette[c].blue;
            if (same) continue;
            (in(kScrollerColours, uint32_t(c)) ? d.scroller_colours
             : in(kLogoColours, uint32_t(c))   ? d.logo_colours
                                               : d.other_colours) = true;
        }
    }
    return d;
}

ChildResult play(const std::vector<std::string>& assets, const TempDir& dir, const std::string& name) {
    std::vector<std::string> args = {"--frames", std::to_string(kFrames), "--png", dir / name,
                                     "--wav",    dir / (name + ".wav")};
    args.insert(args.end(), assets.begin(), assets.end());
    return run_retrace(args);
}

TEST(AssetsDir, FramesDifferOnlyWhereTheAssetsDiffer) {
    TempDir dir;
    ASSERT_EQ(play({}, dir, "built-in").exit_code, 0);
    const std::string built_in_sound = read_file(dir / "built-in.wav");
    struct Case {
        const char* name;
        std::vector<std::string> files;                    // of the test set
        bool scroller, page, emblem, logo_colours, sound;  // what must differ (nothing else may)
    };
    const Case cases[] = {
        {"scroll text", {"scroll.txt"}, true, false, false, false, false},
        {"pages", {"pages_source.txt"}, false, true, false, false, false},
        {"emblem", {"emblem.txt"}, false, false, true, false, false},
        {"colours", {"colours.txt"}, false, false, false, true, false},
        {"module", {"music.hsc"}, false, false, false, false, true},
        {"whole set",
         {"scroll.txt", "pages_source.txt", "emblem.txt", "colours.txt", "music.hsc", "music_score.txt"},
         true,
         true,
         true,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string set = dir / (std::string(c.name) + " set");
        fs::create_directories(set);
        for (const std::string& f : c.files) fs::copy_file(kTestSet + "/" + f, set + "/" + f);
        const ChildResult r = play({"--assets", set}, dir, c.name);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        const Differences d = compare_frames(dir / "built-in", dir / c.name);
        EXPECT_EQ(d.scroller, c.scroller);
        EXPECT_EQ(d.scroller_colours, c.scroller) << "the scroll text's colour codes";
        EXPECT_EQ(d.page, c.page);
        EXPECT_EQ(d.emblem, c.emblem);
        EXPECT_FALSE(d.elsewhere) << d.first_elsewhere;
        EXPECT_EQ(d.logo_colours, c.logo_colours) << "the logo's palette entries";
        EXPECT_FALSE(d.other_colours);
        EXPECT_EQ(read_file(dir / (std::string(c.name) + ".wav")) != built_in_sound, c.sound);
    }
}

// The built-in files as a set give the built-in run, frame for frame.
TEST(AssetsDir, TheBuiltInFilesAsASetPlayTheBuiltInIntro) {
    TempDir dir;
    ASSERT_EQ(play({}, dir, "built-in").exit_code, 0);
    const ChildResult r = play({"--assets", RETRACE_SOURCE_DIR "/assets"}, dir, "set");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (int n = 1; n <= kFrames; n += 97)
        ASSERT_EQ(read_file(dir / ("built-in/" + frame_name(n))), read_file(dir / ("set/" + frame_name(n)))) << n;
    EXPECT_EQ(read_file(dir / "built-in.wav"), read_file(dir / "set.wav"));
}

TEST(AssetsDir, RefusesABrokenSetWithThePlaceAndRunsDespiteAWarning) {
    TempDir dir;
    const std::string set = dir / "set";
    fs::create_directories(set);
    struct Case {
        const char* name;
        const char* scroll;
        int exit_code;
        const char* message;  // a line of stderr, after the folder
    };
    const Case cases[] = {
        {"a bad code", "hello\nthere S7 Z", 2, "/scroll.txt:2:8: S takes a speed 0-3"},
        {"a long blank", "S1 hello                                              there. Z", 0,
         "/scroll.txt:1:29: warning: nothing readable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(set + "/scroll.txt", std::ios::binary | std::ios::trunc) << c.scroll;
        const ChildResult r =
            run_retrace({"--assets", set, "--frames", "20", "--png", dir / "frames", "--overwrite", "--no-sound"});
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_NE(r.err.find(set + c.message), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(dir / "frames"), c.exit_code == 0) << "a refused run writes nothing";
    }
    const ChildResult missing = run_retrace({"--assets", dir / "nowhere", "--frames", "1", "--no-sound"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.err.find("is not a folder"), std::string::npos) << missing.err;
}

}  // namespace
