// The command line: which words are host options, and the DOS command tail
// the rest becomes.
#include <gtest/gtest.h>

#include <functional>

#include "host/cli/cli.h"

namespace {

using host::FrontEnd;
using host::parse_command_line;

// Puts a program name in front, as in argv, so the cases list only the words a user types. The
// vector is taken by value, so the insertion changes a copy and the parameter a test got from
// GetParam() stays as it was.
host::ParsedCommandLine parse(std::vector<std::string> words) {
    words.insert(words.begin(), "retrace");
    return parse_command_line(words);
}

// One command line and the exact tail it must give. The tail is compared byte for byte, so the
// leading blank belongs to the expected value: the word /ni gives " /ni", four characters.
struct TailCase {
    std::vector<std::string> args;
    std::string tail;
};

class CommandTail : public testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, IsWhatCommandComWouldPass) {
    // The error is asserted first: after a refusal the tail means nothing, and comparing it would
    // hide the real cause.
    const host::ParsedCommandLine p = parse(GetParam().args);
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.command_tail, GetParam().tail);
}

// Each plain word goes into the tail with one blank before it, so three words give " /ni more
// words". The last case is the longest tail that passes: 125 characters and the blank make 126.
// One character more, 127 in all, is refused in BadCommandLine below, both as a word and through
// --tail. A lone "-" is a tail word and does not count as an option.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandTail,
    testing::Values(TailCase{{}, ""}, TailCase{{"/ni"}, " /ni"}, TailCase{{"/ni", "more", "words"}, " /ni more words"},
                    // Options end at the first word that is not one...
                    TailCase{{"--no-sound", "/x", "--frames", "3"}, " /x --frames 3"},
                    // ...or at "--", after which a leading '-' is tail text.
                    TailCase{{"--frames", "2", "--", "-ni"}, " -ni"}, TailCase{{"--", "--help"}, " --help"},
                    TailCase{{"--"}, ""}, TailCase{{"-"}, " -"},
                    // --tail is taken byte for byte.
                    TailCase{{"--tail=\t/ni"}, "\t/ni"}, TailCase{{"--tail=  /ni"}, "  /ni"},
                    TailCase{{"--tail=/ni"}, "/ni"}, TailCase{{"--tail="}, ""}, TailCase{{"--tail", " /NI"}, " /NI"},
                    TailCase{{"--tail", "-x"}, "-x"}, TailCase{{"--tail=a=b"}, "a=b"},
                    // append, not " " + string: GCC 12 at -O3 warns falsely (-Wrestrict).
                    TailCase{{std::string(125, 'x')}, std::string(" ").append(125, 'x')}));

TEST(CommandLine, TakesTheWindowsSettings) {
    // Deduction turns each literal into a const char*, so the four pairs have one type and can
    // stand in one braced list although the words differ in length.
    for (const auto& [word, mode] :
         {std::pair{"sharp", host::Scaling::sharp}, std::pair{"nearest", host::Scaling::nearest},
          std::pair{"smooth", host::Scaling::smooth}, std::pair{"integer", host::Scaling::integer}})
        EXPECT_EQ(parse({std::string("--scale=") + word}).options.scaling, mode) << word;
    // 0 and 100 are the two ends of the volume range and both must pass; -1 and 101 are among the
    // refused lines below.
    const host::Options o = parse({"--vsync", "--volume", "0"}).options;
    EXPECT_TRUE(o.vsync);
    EXPECT_EQ(o.volume, 0);
    EXPECT_EQ(parse({"--volume=100"}).options.volume, 100);
    // A window setting given alone must not move the run away from the window.
    EXPECT_EQ(parse({"--volume=37"}).options.front_end, FrontEnd::window);
}

// The window is the default, and window settings or --no-sound leave it so. Each of the five words
// in the loop is enough by itself to make the run headless.
TEST(CommandLine, ChoosesTheFrontEnd) {
    EXPECT_EQ(parse({}).options.front_end, FrontEnd::window);
    EXPECT_EQ(parse({"--scale=smooth", "--fullscreen"}).options.front_end, FrontEnd::window);
    EXPECT_EQ(parse({"--no-sound"}).options.front_end, FrontEnd::window);
    for (const char* headless : {"--frames=5", "--png=d", "--wav=w", "--record=r.mp4", "--headless"})
        EXPECT_EQ(parse({headless}).options.front_end, FrontEnd::headless) << headless;
}

// The same options are parsed once with separate values and once with "=", and both results go
// through one set of checks, so the two forms cannot drift apart unnoticed.
TEST(CommandLine, TakesValuesInBothForms) {
    const host::Options a =
        parse({"--frames", "700", "--png", "out", "--wav", "w.wav", "--record", "r.mp4", "--no-sound"}).options;
    const host::Options b = parse({"--frames=700", "--png=out", "--wav=w.wav", "--record=r.mp4", "--no-sound"}).options;
    for (const host::Options& o : {a, b}) {
        EXPECT_EQ(o.frames, 700u);
        EXPECT_EQ(o.png_dir, "out");
        EXPECT_EQ(o.wav_path, "w.wav");
        EXPECT_EQ(o.record_path, "r.mp4");
        EXPECT_FALSE(o.sound);
        // An empty tail shows that the separate values were consumed: had "700" or "out" been left
        // over, it would have ended the options and started the tail.
        EXPECT_EQ(o.command_tail, "");
    }
    for (const host::Options& o : {parse({"--scale", "smooth"}).options, parse({"--scale=smooth"}).options})
        EXPECT_EQ(o.scaling, host::Scaling::smooth);
    // The defaults with no words at all. A frame count of 0 can only come from here, since
    // "--frames 0" is refused, so 0 stands for no count given.
    const host::Options d = parse({}).options;
    EXPECT_TRUE(d.sound);
    EXPECT_EQ(d.frames, 0u);
    EXPECT_EQ(d.scaling, host::Scaling::sharp);
    EXPECT_FALSE(d.vsync);
    EXPECT_EQ(d.volume, 100);
    EXPECT_TRUE(parse({"-h"}).options.help);
    EXPECT_TRUE(parse({"--help"}).options.help);
}

class BadCommandLine : public testing::TestWithParam<std::vector<std::string>> {};

// The text of the error is left open here; it must only exist and hold no line break. Cases that
// also fix the wording belong in RefusedCommandLine.
TEST_P(BadCommandLine, IsRejectedWithOneLine) {
    const host::ParsedCommandLine p = parse(GetParam());
    EXPECT_NE(p.error, "");
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
}

// Numbers must be plain digits in range: a sign, trailing letters, an empty value, 0 frames or a
// count too large for 32 bits is refused. Flags such as --vsync take no value, and the names of
// scalings are case-sensitive. A raw --tail cannot be combined with tail words, and it may not
// hold a carriage return, the byte that ends a DOS command tail. Of the record sizes, 641 fails
// for being odd, but 8194 is even and fails for its size; 8192 is accepted further down.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    testing::Values(std::vector<std::string>{"--bogus"}, std::vector<std::string>{"-x"},
                    std::vector<std::string>{"--frames"}, std::vector<std::string>{"--frames", "0"},
                    std::vector<std::string>{"--frames", "12x"}, std::vector<std::string>{"--frames=-1"},
                    std::vector<std::string>{"--frames="}, std::vector<std::string>{"--frames", "+5"},
                    std::vector<std::string>{"--frames", "99999999999"}, std::vector<std::string>{"--scale=blurry"},
                    std::vector<std::string>{"--scale"}, std::vector<std::string>{"--no-sound=1"},
                    std::vector<std::string>{"--png"}, std::vector<std::string>{"--png="},
                    std::vector<std::string>{"--wav", ""}, std::vector<std::string>{"--tail=x", "word"},
                    std::vector<std::string>{"--tail=a\rb"},
                    std::vector<std::string>{"--tail=" + std::string(127, 'x')},
                    std::vector<std::string>{std::string(126, 'x')},
                    std::vector<std::string>{"--terminal", "--frames", "5"}, std::vector<std::string>{"--volume=101"},
                    std::vector<std::string>{"--volume=-1"}, std::vector<std::string>{"--volume="},
                    std::vector<std::string>{"--vsync=1"}, std::vector<std::string>{"--scale=Sharp"},
                    // A size ffmpeg's 4:2:0 encoders cannot take, or none at all.
                    std::vector<std::string>{"--record=a.mp4", "--record-size=641x480"},
                    std::vector<std::string>{"--record=a.mp4", "--record-size=0x0"},
                    std::vector<std::string>{"--record=a.mp4", "--record-size=640"},
                    std::vector<std::string>{"--record=a.mp4", "--record-size=8194x480"},
                    std::vector<std::string>{"--record=a.mp4", "--record-size=640x480x2"},
                    std::vector<std::string>{"--record=a.mp4", "--record-size=+640x480"},
                    std::vector<std::string>{"--record=a.mp4", "--record-size="}));

// Refused with a line that names what is wrong: an output given twice would
// lose one of them, "-" is standard output only where a stream can go, and
// the window's settings mean nothing without a window.
struct RefusedCase {
    std::vector<std::string> args;
    std::vector<std::string> named;  // each appears in the error
};

// GoogleTest finds this overload through the namespace of RefusedCase and uses it to show the
// parameter; without it a failure would print the struct as raw bytes. The brackets keep empty
// words and words with blanks apart.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    for (const std::string& a : c.args) *os << " [" << a << "]";
}

class RefusedCommandLine : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, SaysWhy) {
    const host::ParsedCommandLine p = parse(GetParam().args);
    // Stops on an accepted line; otherwise each word searched for below would fail as well and
    // bury the cause.
    ASSERT_NE(p.error, "");
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
    for (const std::string& word : GetParam().named) EXPECT_NE(p.error.find(word), std::string::npos) << p.error;
}

// An output given twice is refused even when both values are equal and other options stand between
// them. A clash between a window setting and a headless run must name both options, so the user
// sees which one to drop. For --png the error also has to offer "./-", the way to reach a folder
// with that name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCommandLine,
    testing::Values(RefusedCase{{"--wav", "a.wav", "--wav", "b.wav"}, {"--wav", "twice", "a.wav", "b.wav"}},
                    RefusedCase{{"--wav=a.wav", "--frames", "9", "--wav=a.wav"}, {"--wav", "twice"}},
                    RefusedCase{{"--png", "a", "--png=b"}, {"--png", "twice"}},
                    RefusedCase{{"--record", "a.mp4", "--record", "b.mkv"}, {"--record", "twice"}},
                    RefusedCase{{"--dro", "a.dro", "--dro", "b.dro"}, {"--dro", "twice"}},
                    RefusedCase{{"--wav", "-", "--wav", "-"}, {"--wav", "twice"}},
                    RefusedCase{{"--dro", "-"}, {"--dro", "standard output", "length"}},
                    RefusedCase{{"--record", "-"}, {"--record", "standard output"}},
                    RefusedCase{{"--png=-"}, {"--png", "standard output", "./-"}},
                    RefusedCase{{"--frames", "5", "--scale=smooth"}, {"--scale", "--frames", "headless"}},
                    RefusedCase{{"--fullscreen", "--png", "d"}, {"--fullscreen", "--png"}},
                    RefusedCase{{"--vsync", "--headless"}, {"--vsync", "--headless"}},
                    RefusedCase{{"--volume=50", "--wav", "-"}, {"--volume", "--wav"}},
                    RefusedCase{{"--terminal", "--scale", "integer"}, {"--scale", "--terminal"}},
                    RefusedCase{{"--terminal", "--volume=5"}, {"--volume", "--terminal"}},
                    RefusedCase{{"--frames=5", "--record-size=640x480"}, {"--record-size", "--record"}},
                    RefusedCase{{"--record=a.mp4", "--record-size=640x481"}, {"--record-size", "even", "640x481"}},
                    // A writer runs nothing: what only a run uses is refused.
                    RefusedCase{{"--write-exe", "A.EXE", "--png", "d"}, {"--write-exe", "runs nothing", "--png"}},
                    RefusedCase{{"--write-exe", "A.EXE", "--no-sound"}, {"--write-exe", "--no-sound"}},
                    RefusedCase{{"--write-exe", "A.EXE", "/ni"}, {"--write-exe", "command tail"}},
                    RefusedCase{{"--write-page", "a.html", "--tail=/ni"}, {"--write-page", "command tail"}}));

// Any other option given again: the last one counts.
struct LastWinsCase {
    std::vector<std::string> args;
    // A predicate instead of an expected value, because each case looks at a different field of
    // the options.
    std::function<bool(const host::Options&)> holds;
};

class RepeatedOption : public testing::TestWithParam<LastWinsCase> {};

TEST_P(RepeatedOption, TakesTheLastValue) {
    const host::ParsedCommandLine p = parse(GetParam().args);
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(GetParam().holds(p.options));
}

// A repeat counts across both forms, "--frames 5" and then "--frames=9" giving 9. A second --tail
// replaces the first and is not appended to it. Flags given twice stay set and do not toggle.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedOption,
    testing::Values(LastWinsCase{{"--frames", "5", "--frames=9"}, [](const host::Options& o) { return o.frames == 9; }},
                    LastWinsCase{{"--scale=smooth", "--scale", "nearest"},
                                 [](const host::Options& o) { return o.scaling == host::Scaling::nearest; }},
                    LastWinsCase{{"--volume=80", "--volume=20"}, [](const host::Options& o) { return o.volume == 20; }},
                    LastWinsCase{{"--tail=/a", "--tail", "/ni"},
                                 [](const host::Options& o) { return o.command_tail == "/ni"; }},
                    LastWinsCase{{"--record=a.mp4", "--record-size=8192x2", "--record-size", "640x480"},
                                 [](const host::Options& o) {
                                     // The first size, 8192x2, has to be valid too, as the test
                                     // asserts that there was no error; then the second one
                                     // replaces it.
                                     return o.record_size == host::RecordSize{640, 480};
                                 }},
                    LastWinsCase{{"--record=a.mp4"},
                                 [](const host::Options& o) {
                                     // Nothing is repeated here: this case holds the default size,
                                     // used when --record comes without --record-size.
                                     return o.record_size == host::RecordSize{1600, 1200};
                                 }},
                    LastWinsCase{{"--no-sound", "--no-sound", "--fullscreen", "--fullscreen"},
                                 [](const host::Options& o) { return !o.sound && o.fullscreen; }}));

// After --wav the "-" is taken as its value, so the tail starts only at /ni. Standing alone, the
// same "-" would be a tail word, as in the CommandTail cases.
TEST(CommandLine, DashIsAStreamForTheWavOnlyAndNotATailWordThere) {
    const host::ParsedCommandLine p = parse({"--wav", "-", "/ni"});
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(host::is_standard_output(p.options.wav_path));
    EXPECT_EQ(p.options.front_end, FrontEnd::headless);
    EXPECT_EQ(p.options.command_tail, " /ni");
    // A file of that name is still reachable.
    const host::ParsedCommandLine f = parse({"--dro", "./-", "--png", "./-d"});
    // Only the exact value "-" means standard output; with "./" in front it passes as an ordinary
    // path, even for --dro and --png, which refuse the bare dash.
    ASSERT_EQ(f.error, "");
    EXPECT_FALSE(host::is_standard_output(f.options.dro_path));
}

TEST(CommandLine, VersionGivesCopyrightAndLicence) {
    const std::string v = host::version_text();
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(v.rfind("retrace ", 0), 0u);
    // The line break in the search text ties the words to the start of a line, and "20" leaves the
    // rest of the year open.
    EXPECT_NE(v.find("\nCopyright (C) 20"), std::string::npos) << v;
    EXPECT_NE(v.find("\nLicense MIT"), std::string::npos) << v;
    EXPECT_NE(v.find("NO WARRANTY"), std::string::npos) << v;
}

TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = host::usage_text();
    // The list is kept by hand, so a new option is checked only once it is added here. Entries
    // with a value, such as "--volume=N", must match the help's spelling exactly.
    for (const char* option : {"--frames", "--png", "--wav", "--record", "--record-size", "--no-sound",
                               "--scale=sharp|nearest|smooth|integer", "--vsync", "--volume=N", "--fullscreen",
                               "--tail=RAW", "--headless", "--terminal", "--dro", "--help", "--version", "--"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

}  // namespace
