// Whole runs of the `retrace` command: exit codes, the skip path's output,
// what the headless outputs hold, errors of the command line, signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "host/outputs/png_writer.h"
#include "png_read.h"
#include "subprocess.h"
#include "temp_dir.h"
#include "wav_check.h"

namespace {

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string describe(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) s += " [" + a + "]";
    return s;
}

// frame-000001.png ... frame-<n>.png, nothing else: returns n.
size_t check_frame_sequence(const TempDir& dir, const std::string& sub) {
    const std::vector<std::string> names = dir.files(sub);
    for (size_t i = 0; i < names.size(); ++i) {
        char want[32];
        std::snprintf(want, sizeof want, "frame-%06zu.png", i + 1);
        EXPECT_EQ(names[i], want);
    }
    return names.size();
}

// ------------------------------------------------------------------ the skip path

class SkippingTail : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(SkippingTail, PrintsTheMessageAndEndsWithZero) {
    // --frames 1 ends the run should the intro start after all.
    const ChildResult r = run_retrace(with({"--frames", "1", "--no-sound"}, GetParam()));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "Intro skipped\n\r");
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SkippingTail,
                         testing::Values(std::vector<std::string>{"/ni"}, std::vector<std::string>{"/NI"},
                                         std::vector<std::string>{"/Ni"}, std::vector<std::string>{"/nI"},
                                         std::vector<std::string>{"/nifty"},
                                         std::vector<std::string>{"/ni", "and", "more"},
                                         std::vector<std::string>{"--tail=\t/ni"},
                                         std::vector<std::string>{"--tail=x/ni"}));

class IntroTail : public testing::TestWithParam<std::string> {};

TEST_P(IntroTail, RunsTheIntroUntilTheSpaceBar) {
    const ChildResult r = run_retrace({"--frames", "1", "--no-sound", "--tail=" + GetParam()});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, IntroTail,
                         testing::Values("", "/ni", "  /ni", " /n", " /nx", " -ni", " ni", " /in", " /i"));

TEST(SkipPath, NeedsNoDisplayAndWritesItsCapture) {
    // The run starts (the program needs no window to skip), so the outputs it
    // was given are written.
    TempDir dir;
    ChildOptions o;
    o.env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}};
    const ChildResult r = run_retrace({"--dro", dir / "x.dro", "/ni"}, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Intro skipped\n\r");
    EXPECT_EQ(read_file(dir / "x.dro").substr(0, 8), "DBRAWOPL");
}

// ------------------------------------------------------------------ headless outputs

TEST(HeadlessRun, TwoRunsWriteTheSameBytes) {
    TempDir dir;
    for (const char* run : {"a", "b"}) {
        const ChildResult r = run_retrace({"--frames", "300", "--png", dir / (std::string(run) + "-frames"), "--wav",
                                           dir / (std::string(run) + ".wav")});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    const size_t frames = check_frame_sequence(dir, "a-frames");
    ASSERT_GE(frames, 300u);
    ASSERT_EQ(dir.files("a-frames"), dir.files("b-frames"));
    for (const std::string& name : dir.files("a-frames"))
        ASSERT_EQ(read_file(dir / ("a-frames/" + name)), read_file(dir / ("b-frames/" + name))) << name;
    const std::string wav = read_file(dir / "a.wav");
    EXPECT_GT(wav.size(), 44u + 300u * 700u * 4u);
    EXPECT_EQ(wav, read_file(dir / "b.wav"));
}

TEST(HeadlessRun, FramesArePalettedPicturesOfTheIntro) {
    TempDir dir;
    const ChildResult r = run_retrace({"--frames", "200", "--png", dir / "f", "--no-sound"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const size_t frames = check_frame_sequence(dir, "f");
    ASSERT_GE(frames, 200u);
    // A run ends through the program's shutdown: one more retrace, then text
    // mode, so only a few frames follow the space bar.
    EXPECT_LE(frames, 205u);
    for (const char* name : {"frame-000001.png", "frame-000100.png", "frame-000200.png"}) {
        const PngImage img = read_png(dir / ("f/" + std::string(name)));
        ASSERT_TRUE(img.ok) << name;
        EXPECT_EQ(img.width, 320u);
        EXPECT_EQ(img.height, 400u);
        EXPECT_EQ(img.bit_depth, 8);
        EXPECT_EQ(img.color_type, PNG_COLOR_TYPE_PALETTE);
        ASSERT_EQ(img.palette.size(), 256u);
        // Palette entries come from 6-bit DAC values widened as
        // (v << 2) | (v >> 4): the low two bits repeat the top two.
        for (const png_color& c : img.palette)
            for (uint8_t v : {c.red, c.green, c.blue}) ASSERT_EQ(v & 3, v >> 6) << name;
    }
    // Well into the intro the picture shows more than one colour.
    const PngImage img = read_png(dir / "f/frame-000200.png");
    std::vector<bool> used(256);
    for (uint8_t p : img.pixels) used[p] = true;
    EXPECT_GT(std::count(used.begin(), used.end(), true), 8);
}

TEST(HeadlessRun, SoundFollowsTheCardAndNoSoundLeavesItSilent) {
    TempDir dir;
    ASSERT_EQ(run_retrace({"--frames", "700", "--wav", dir / "on.wav"}).exit_code, 0);
    ASSERT_EQ(run_retrace({"--frames", "70", "--wav", dir / "off.wav", "--no-sound"}).exit_code, 0);
    // About ten seconds of 49,716 Hz stereo, give or take the start-up and
    // the shutdown's frames.
    const double seconds = double(check_wav(dir / "on.wav")) / 49'716.0;
    constexpr double kFrameSeconds = 359'200.0 / 25'175'000.0;
    EXPECT_GE(seconds, 700 * kFrameSeconds);
    EXPECT_LE(seconds, 710 * kFrameSeconds);
    const std::string b = read_file(dir / "on.wav");
    EXPECT_NE(b.find_first_not_of('\0', 44), std::string::npos) << "the music is silent";
    // No card, no sound: a valid, empty file.
    EXPECT_EQ(check_wav(dir / "off.wav"), 0u);
}

TEST(HeadlessRun, DroCaptureCoversTheRun) {
    TempDir dir;
    ASSERT_EQ(run_retrace({"--frames", "140", "--dro", dir / "music.dro", "--png", dir / "f"}).exit_code, 0);
    const std::string b = read_file(dir / "music.dro");
    ASSERT_GE(b.size(), 26u);
    EXPECT_EQ(b.substr(0, 8), "DBRAWOPL");
    EXPECT_EQ(le32(b, 8), 2u);  // version 2.0
    // The capture's length in milliseconds is the run's, frame for frame.
    const double ms = double(dir.files("f").size()) * 359'200.0 / 25'175'000.0 * 1000.0;
    EXPECT_NEAR(double(le32(b, 16)), ms, 15.0);
}

// ------------------------------------------------------------------ --wav -

// What `sh -c COMMAND` writes to its standard output, a pipe; its exit
// status in `status`.
std::string piped_output(const std::string& command, int& status) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int wait_status = ::pclose(pipe);
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return out;
}

// Into a pipe, as `retrace --wav - | aplay` plays it: the header's sizes say
// "unknown", the samples are those of --wav FILE, and the program's own text
// keeps out of the stream.
TEST(WavStream, IntoAPipeCarriesTheSamplesOfTheFile) {
    TempDir dir;
    ASSERT_EQ(run_retrace({"--frames", "300", "--wav", dir / "file.wav"}).exit_code, 0);
    const std::string file = read_file(dir / "file.wav");
    int status = -1;
    const std::string stream =
        piped_output("'" + retrace_binary() + "' --frames 300 --wav - 2>'" + (dir / "err") + "'", status);
    EXPECT_EQ(status, 0) << read_file(dir / "err");
    ASSERT_EQ(stream.size(), file.size());
    EXPECT_EQ(stream.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(stream, 4), 0xFFFFFFFFu);
    EXPECT_EQ(stream.substr(8, 28), file.substr(8, 28));  // WAVE, the format chunk
    EXPECT_EQ(stream.substr(36, 4), "data");
    EXPECT_EQ(le32(stream, 40), 0xFFFFFFFFu);
    EXPECT_TRUE(stream.compare(44, std::string::npos, file, 44) == 0) << "the samples differ";

    const std::string skipped =
        piped_output("'" + retrace_binary() + "' --wav - /ni 2>'" + (dir / "err") + "'", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(skipped.size(), 44u);
    EXPECT_EQ(read_file(dir / "err"), "Intro skipped\n\r");
}

// Redirected to a file, the stream ends with the file's true sizes; appended
// to one, it keeps the stream's (a write at its start would land at its end).
TEST(WavStream, IntoAFileGetsTheTrueSizesWhereItCan) {
    TempDir dir;
    ASSERT_EQ(run_retrace({"--frames", "100", "--wav", dir / "file.wav"}).exit_code, 0);
    const std::string file = read_file(dir / "file.wav");
    const ChildResult r = run_retrace({"--frames", "100", "--wav", "-"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, file);
    int status = -1;
    piped_output("echo x > '" + (dir / "appended") + "'; '" + retrace_binary() + "' --frames 100 --wav - >>'" +
                     (dir / "appended") + "' 2>/dev/null",
                 status);
    const std::string appended = read_file(dir / "appended");
    ASSERT_EQ(appended.size(), 2 + file.size());
    EXPECT_EQ(le32(appended, 2 + 40), 0xFFFFFFFFu);
    EXPECT_TRUE(appended.compare(2 + 44, std::string::npos, file, 44) == 0);
}

// Onto a terminal (script(1) gives the run one) the stream is refused before
// a byte of it is written.
TEST(WavStream, IsRefusedOnATerminal) {
    int status = -1;
    const std::string out =
        piped_output("script -qec \"'" + retrace_binary() + "' --frames 5 --wav -\" /dev/null", status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("retrace: --wav -: standard output is a terminal"), std::string::npos) << out;
    EXPECT_EQ(out.find("RIFF"), std::string::npos);
}

// A reader that goes away ends even an endless run, with one line and code 1.
TEST(WavStream, EndsWhenTheReaderCloses) {
    TempDir dir;
    int status = -1;
    piped_output("(timeout 60 '" + retrace_binary() + "' --wav - 2>'" + (dir / "err") + "'; echo $? >'" + (dir / "rc") +
                     "') | head -c 100000 >/dev/null",
                 status);
    EXPECT_EQ(read_file(dir / "rc"), "1\n");
    const std::string err = read_file(dir / "err");
    EXPECT_NE(err.find("retrace: cannot write the WAV stream on standard output"), std::string::npos) << err;
}

// How many frames a run writes, as --help and the README state it: N + 1
// (the pass under way reads the key, shutdown waits one more retrace), and
// never fewer than 18, since the sound card test spends 16 frames before the
// first pass, with a card at the last port it tries or with none.
struct FrameCount {
    const char* frames;
    bool sound;
    size_t written;
};

class FramesWritten : public testing::TestWithParam<FrameCount> {};

TEST_P(FramesWritten, AreNPlusOneAndAtLeastEighteen) {
    TempDir dir;
    std::vector<std::string> args = {"--frames", GetParam().frames, "--png", dir / "f"};
    if (!GetParam().sound) args.push_back("--no-sound");
    const ChildResult r = run_retrace(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(check_frame_sequence(dir, "f"), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramesWritten,
                         testing::Values(FrameCount{"1", false, 18}, FrameCount{"1", true, 18},
                                         FrameCount{"16", false, 18}, FrameCount{"17", true, 18},
                                         FrameCount{"18", false, 19}, FrameCount{"18", true, 19},
                                         FrameCount{"250", true, 251}));

// ------------------------------------------------------------------ errors

struct BadRun {
    std::vector<std::string> args;
    std::vector<std::string> present_before;  // files made before the run
};

void PrintTo(const BadRun& b, std::ostream* os) { *os << describe(b.args); }

class BadCommand : public testing::TestWithParam<BadRun> {};

TEST_P(BadCommand, GivesOneLineAndCodeTwoAndWritesNothing) {
    TempDir dir;
    for (const std::string& f : GetParam().present_before) {
        std::filesystem::create_directories(std::filesystem::path(dir / f).parent_path());
        std::ofstream(dir / f) << "x";
    }
    ChildOptions o;
    o.cwd = dir.path();
    o.env = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    const ChildResult r = run_retrace(GetParam().args, o);
    EXPECT_EQ(r.exit_code, 2) << describe(GetParam().args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("retrace: ", 0), 0u) << r.err;
    std::vector<std::string> expected = GetParam().present_before, left;
    std::sort(expected.begin(), expected.end());
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        if (!e.is_directory()) left.push_back(std::filesystem::relative(e.path(), dir.path()).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected) << describe(GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommand,
    testing::Values(
        BadRun{{"--bogus"}, {}}, BadRun{{"--frames"}, {}}, BadRun{{"--frames", "0", "--png", "out"}, {}},
        BadRun{{"--png", "out", "--frames", "12x"}, {}}, BadRun{{"--wav", "w.wav", "--frames=-3"}, {}},
        BadRun{{"--png", "out", "--bogus"}, {}}, BadRun{{"--scale=blurry"}, {}},
        BadRun{{"--frames", "5", "--png", "plain/sub/frames"}, {"plain"}},
        BadRun{{"--frames", "5", "--png", "out", "--wav", "missing/w.wav"}, {}},
        BadRun{{"--frames", "5", "--png", "out", "--wav", "."}, {}},
        BadRun{{"--frames", "5", "--wav", "w.wav", "--png", "plain"}, {"plain"}},
        BadRun{{"--frames", "5", "--wav", "w.wav", "--record", "plain/x.mp4"}, {"plain"}},
        BadRun{{"--frames", "5", "--dro", "missing/x.dro"}, {}}, BadRun{{"--tail=x", "word"}, {}},
        BadRun{{"--terminal"}, {}} /* standard output is a file here */, BadRun{{std::string(127, 'x')}, {}},
        // Refused with the outputs named: nothing written.
        BadRun{{"--terminal", "--dro", "t.dro"}, {}},
        BadRun{{"--frames", "5", "--wav", "same.x", "--dro", "same.x"}, {}},
        BadRun{{"--frames", "5", "--dro", "s.mp4", "--record", "./s.mp4"}, {}},
        BadRun{{"--frames", "5", "--png", "d", "--wav", "d/../d"}, {}},
        BadRun{{"--frames", "5", "--wav", "w.wav", "--dro", "x.dro", "--no-sound"}, {}},
        BadRun{{"--frames", "5", "--record", "take.avi"}, {}}, BadRun{{"--frames", "5", "--record", "pipe:1"}, {}},
        BadRun{{"--frames", "5", "--wav", "w.wav", "--dro", std::string(300, 'd') + ".dro"}, {}},
        BadRun{{"--frames", "5", "--wav", "w.wav", "--record", std::string(300, 'r') + ".mp4"}, {}},
        BadRun{{"--frames", "5", "--wav", "w.wav", "--dro", "/dev/full"}, {}}, BadRun{{"--png", "--frames", "3"}, {}},
        BadRun{{"--frames", "3", "--wav", "--png"}, {}}, BadRun{{"--frames", "3", "--overwrite"}, {}},
        // "-" is standard output, never a file of that name.
        BadRun{{"--frames", "5", "--dro", "-"}, {}}, BadRun{{"--frames", "5", "--record", "-"}, {}},
        BadRun{{"--frames", "5", "--wav", "a.wav", "--wav", "b.wav"}, {}},
        BadRun{{"--frames", "3", "--png", "old"}, {"old/frame-000001.png"}}));

// One output may go where another will make its folder, and a folder of
// earlier frames is taken over with --overwrite; each run writes what it names.
TEST(HeadlessRun, OutputsGoWhereTheRunWillMakeThemAndOldFramesGoOnlyWhenAsked) {
    TempDir dir;
    ChildOptions o;
    o.cwd = dir.path();
    auto frames_and = [](int frames, std::vector<std::string> others) {
        for (int i = 1; i <= frames; ++i) others.push_back(host::PngSequenceWriter::file_name(i));
        std::sort(others.begin(), others.end());
        return others;
    };
    ASSERT_EQ(run_retrace({"--frames", "30", "--png", "q", "--wav", "q/a.wav", "--dro", "q/a.dro"}, o).exit_code, 0);
    EXPECT_EQ(dir.files("q"), frames_and(31, {"a.dro", "a.wav"}));
    check_wav(dir / "q/a.wav");
    std::ofstream(dir / "q/notes.txt") << "mine";
    const ChildResult r = run_retrace({"--frames", "20", "--png", "q", "--overwrite"}, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dir.files("q"), frames_and(21, {"a.dro", "a.wav", "notes.txt"}));
}

TEST(Errors, MissingFfmpegStopsARecordingBeforeAnythingIsWritten) {
    TempDir dir;
    ChildOptions o;
    o.cwd = dir.path();
    o.env = {{"PATH", dir.path()}};  // an empty directory: no ffmpeg
    const ChildResult r = run_retrace({"--frames", "5", "--png", "out", "--record", "out.mp4"}, o);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(dir.files().empty());
}

// No display, a display that is not there, a Wayland socket that is not
// there: SDL falls back to a driver that shows nothing, which is refused.
class NoDisplay : public testing::TestWithParam<std::map<std::string, std::optional<std::string>>> {};

TEST_P(NoDisplay, PointsToTheHeadlessOptions) {
    TempDir dir;
    ChildOptions o;
    o.cwd = dir.path();
    o.env = {{"DISPLAY", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt},
             {"SDL_VIDEODRIVER", std::nullopt},
             {"SDL_AUDIODRIVER", "dummy"},
             {"XDG_RUNTIME_DIR", dir.path()}};
    for (const auto& [name, value] : GetParam()) o.env[name] = value;
    const ChildResult r = run_retrace({"--dro", "t.dro"}, o);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("--frames"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--terminal"), std::string::npos) << r.err;
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(dir.files().empty()) << "a refused run wrote " << dir.files().front();
}

INSTANTIATE_TEST_SUITE_P(Cases, NoDisplay,
                         testing::Values(std::map<std::string, std::optional<std::string>>{},
                                         std::map<std::string, std::optional<std::string>>{{"DISPLAY", ":999"}},
                                         std::map<std::string, std::optional<std::string>>{
                                             {"WAYLAND_DISPLAY", "no-such-wayland-socket"}}));

TEST(WindowRun, TakesAnInvisibleDriverAskedForByName) {
    ChildOptions o;
    o.env = {{"DISPLAY", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt},
             {"SDL_VIDEODRIVER", "dummy"},
             {"SDL_AUDIODRIVER", "dummy"}};
    Child c({"--no-sound"}, o);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    c.signal(SIGINT);
    const ChildResult r = c.finish();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST(Errors, HelpIsNoError) {
    const ChildResult r = run_retrace({"--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("Usage: retrace"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

// ------------------------------------------------------------------ signals

class StopSignal : public testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheRunThroughItsShutdownWithCompleteFiles) {
    TempDir dir;
    Child c({"--png", dir / "f", "--wav", dir / "s.wav"});
    ASSERT_TRUE(c.wait_until([&] { return std::filesystem::exists(dir / "f/frame-000150.png"); }));
    c.signal(GetParam());
    const ChildResult r = c.finish();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const size_t frames = check_frame_sequence(dir, "f");
    EXPECT_GE(frames, 150u);
    for (const std::string& name : dir.files("f")) ASSERT_TRUE(read_png(dir / ("f/" + name)).ok) << name;
    // The sound covers the frames, give or take a frame.
    const double seconds = double(check_wav(dir / "s.wav")) / 49'716.0;
    EXPECT_NEAR(seconds, double(frames) * 359'200.0 / 25'175'000.0, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGTERM, SIGINT, SIGHUP));

// A signal during start-up, before the program reads the keyboard at all:
// the stop waits for it, in every front end, and the capture is written.
struct EarlyStop {
    const char* name;
    std::vector<std::string> args;
    int signal;
};

void PrintTo(const EarlyStop& e, std::ostream* os) { *os << e.name; }

class StopDuringStartUp : public testing::TestWithParam<EarlyStop> {};

TEST_P(StopDuringStartUp, IsSeenOnceTheProgramLooks) {
    TempDir dir;
    ChildOptions o;
    o.env = {{"DISPLAY", std::nullopt},
             {"WAYLAND_DISPLAY", std::nullopt},
             {"SDL_VIDEODRIVER", "dummy"},
             {"SDL_AUDIODRIVER", "dummy"}};
    o.timeout_seconds = 20;
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"--dro", dir / "t.dro"});
    Child c(args, o);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    c.signal(GetParam().signal);
    const ChildResult r = c.finish();
    EXPECT_FALSE(r.timed_out) << "the stop was lost";
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_GT(read_file(dir / "t.dro").size(), 26u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopDuringStartUp,
                         testing::Values(EarlyStop{"WindowSigint", {}, SIGINT}, EarlyStop{"WindowSigterm", {}, SIGTERM},
                                         EarlyStop{"WindowSighup", {}, SIGHUP},
                                         EarlyStop{"HeadlessSigint", {"--headless"}, SIGINT}),
                         [](const testing::TestParamInfo<EarlyStop>& p) { return std::string(p.param.name); });

}  // namespace
