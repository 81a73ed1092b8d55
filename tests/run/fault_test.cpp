// Runs that meet a fault: an encoder that fails, hangs or is orphaned, a
// second stop signal, a full disk. Whatever happens, what is left under an
// output's name is complete and valid, and no temporary file or folder
// stays behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "host/outputs/ffmpeg_process.h"
#include "png_read.h"
#include "subprocess.h"
#include "temp_dir.h"
#include "wav_check.h"

namespace {

// Stand-ins for ffmpeg, put first on PATH.
const char* kFailingEncoder = "echo 'fake encoder: no such codec' >&2; exit 1";
const char* kHungEncoder = "echo $$ > \"$FAKE_ENCODER_PID\"; exec sleep 600";
// Lists the descriptors it was started with (and ls's own for the listing, 3).
const char* kListsItsDescriptors = "exec ls /proc/self/fd > \"$FAKE_ENCODER_FDS\"";
// An encoder that takes every frame and all the sound (descriptor 3) and
// dies before it has written the file.
const char* kKilledAtTheEnd =
    "cat <&3 > /dev/null & cat > /dev/null; wait\n"
    "echo 'fake encoder: killed before the moov atom' >&2; kill -9 $$";

struct Fault {
    const char* name = "";
    std::vector<std::string> args = {};                 // "OUT/" stands for the output folder
    const char* encoder = nullptr;                      // a fake ffmpeg's script, or the real one
    std::optional<size_t> disk_free = {};               // a tmpfs with this much room on disk_at (root only)
    std::vector<int> signals = {};                      // sent once the run is ready (see `ready`)
    int exit_code = 1;                                  // -1: ended by the last signal
    std::string says = "";                              // stderr holds this ("OUT" stands for the output folder)
    std::optional<std::vector<std::string>> left = {};  // the output folder afterwards
    bool log_kept = false;                              // TMPDIR holds ffmpeg's log, and nothing else
    std::function<void(const std::string& out)> check = {};
    std::optional<int> lines = 1;  // lines on stderr when it exits (nullopt: see check_run)
    std::vector<int> closed = {};  // standard descriptors closed when it starts
    std::string stdout_to = "";    // standard output goes there ("" = kept)
    std::map<std::string, std::optional<std::string>> env = {};
    bool on_terminal = false;     // on a pseudo-terminal (SDL without sound)
    const char* disk_at = "out";  // "out" or "tmp" (TMPDIR)
    bool read_only = false;       // the tmpfs made read-only after `setup`
    bool needs_root = false;      // files of another user are made
    int signal_gap_ms = 200;      // between two signals
    int timeout_seconds = 120;
    std::function<void(const std::string& dir)> setup = {};  // before the run; OUT is dir + "/out"
    // Once the run is ready, before the signals; by default (and with no
    // `during`) it is ready when the fake encoder runs, the terminal shows
    // the intro, or frame 50 is out.
    std::function<bool(const std::string& out)> ready = {};
    std::function<void(Child&, const std::string& dir)> during = {};
    std::function<void(const std::string& out, const ChildResult&, const termios& modes)> check_run = {};
};

// Running or asleep; a zombie (dead, waiting to be reaped by whoever took
// it in) counts as gone.
bool process_alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    if (pid <= 0 || !std::getline(stat, fields)) return false;
    const size_t end_of_name = fields.rfind(')');
    return end_of_name != std::string::npos && end_of_name + 2 < fields.size() && fields[end_of_name + 2] != 'Z';
}

// A small file system that is nearly full, gone with the object.
struct FullDisk {
    std::string at;
    bool mounted = false;
    FullDisk(const std::string& path, size_t free_bytes) : at(path) {
        if (::geteuid() != 0) return;
        const size_t size = 1 << 20;
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + std::to_string(size)).c_str()) != 0) return;
        mounted = true;
        std::ofstream filler(at + "/.filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (size_t n = 0; n + free_bytes < size; n += block.size()) filler << block;
    }
    ~FullDisk() {
        if (mounted) ::umount2(at.c_str(), MNT_DETACH);
    }
    void make_read_only() const {
        EXPECT_EQ(::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    }
};

std::string with_out(std::string s, const std::string& out) {
    for (size_t at = s.find("OUT"); at != std::string::npos; at = s.find("OUT", at + out.size())) s.replace(at, 3, out);
    return s;
}

// What a terminal the run had is left in: the main screen, a cursor, the
// shell's modes (lines and echo).
void terminal_given_back(const std::string&, const ChildResult& r, const termios& modes) {
    ASSERT_NE(r.terminal.find("\x1b[?1049h"), std::string::npos) << "the intro never took the terminal";
    EXPECT_NE(r.terminal.find("\x1b[?1049l", r.terminal.rfind("\x1b[?1049h")), std::string::npos)
        << "the alternate screen is left on";
    EXPECT_NE(r.terminal.find("\x1b[?25h", r.terminal.rfind("\x1b[?25l")), std::string::npos)
        << "the cursor is left hidden";
    EXPECT_TRUE(modes.c_lflag & ICANON) << "the terminal is left without lines";
    EXPECT_TRUE(modes.c_lflag & ECHO) << "the terminal is left without echo";
}

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class FaultRun : public testing::TestWithParam<Fault> {};

TEST_P(FaultRun, LeavesOnlyCompleteFiles) {
    const Fault& f = GetParam();
    if (f.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
    TempDir dir;
    const std::string out = dir / "out";
    for (const char* sub : {"out", "tmp", "bin"}) std::filesystem::create_directory(dir / sub);
    std::optional<FullDisk> disk;
    if (f.disk_free) {
        disk.emplace(dir / f.disk_at, *f.disk_free);
        if (!disk->mounted) GTEST_SKIP() << "needs root to mount a small tmpfs";
    }
    if (f.setup) f.setup(dir.path());
    if (f.read_only) disk->make_read_only();
    ChildOptions o;
    o.env = {{"TMPDIR", dir / "tmp"},
             {"FAKE_ENCODER_PID", dir / "encoder.pid"},
             {"FAKE_ENCODER_FDS", dir / "encoder.fds"},
             {"REAL_FFMPEG", host::find_ffmpeg()}};
    if (f.on_terminal) {
        o.env["SDL_AUDIODRIVER"] = "dummy";
        o.env["TERM"] = "xterm-256color";  // whatever the test's own terminal is (TERM=dumb is refused)
    }
    for (const auto& [name, value] : f.env) o.env[name] = value;
    if (f.encoder) {
        std::ofstream(dir / "bin/ffmpeg") << "#!/bin/sh\n" << f.encoder << "\n";
        std::filesystem::permissions(dir / "bin/ffmpeg", std::filesystem::perms::owner_all);
        o.env["PATH"] = dir / "bin" + ":" + std::getenv("PATH");
    }
    o.closed = f.closed;
    o.stdout_path = f.stdout_to;
    o.on_terminal = f.on_terminal;
    o.timeout_seconds = f.timeout_seconds;
    std::vector<std::string> args;
    for (std::string a : f.args) args.push_back(a.rfind("OUT/", 0) == 0 ? out + a.substr(3) : a);

    Child c(args, o);
    pid_t encoder = -1;
    auto read_encoder = [&] {
        std::ifstream in(dir / "encoder.pid");
        return bool(in >> encoder);
    };
    if (!f.signals.empty() || f.during) {
        ASSERT_TRUE(c.wait_until([&] {
            if (f.ready) return f.ready(out);
            if (f.encoder) return read_encoder();
            if (f.on_terminal) return c.terminal().find("\x1b[?1049h") != std::string::npos;
            return std::filesystem::exists(out + "/frame-000050.png");
        }));
        if (f.during) f.during(c, dir.path());
        for (int sig : f.signals) {
            c.signal(sig);
            std::this_thread::sleep_for(std::chrono::milliseconds(f.signal_gap_ms));
        }
    }
    const ChildResult r = c.finish();
    const termios modes = c.terminal_modes();
    if (f.encoder && encoder < 0) read_encoder();
    EXPECT_FALSE(r.timed_out) << "still running after " << f.timeout_seconds << " s";

    const bool stderr_closed = std::count(f.closed.begin(), f.closed.end(), 2) > 0;
    if (f.exit_code < 0) {
        EXPECT_EQ(r.term_signal, f.signals.back()) << r.err;
    } else {
        EXPECT_EQ(r.exit_code, f.exit_code) << r.err;
        if (f.lines) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), stderr_closed ? 0 : *f.lines) << r.err;
        }
    }
    EXPECT_NE(r.err.find(with_out(f.says, out)), std::string::npos) << r.err;
    if (f.left) {
        std::vector<std::string> left = dir.files("out");
        std::erase(left, ".filler");
        EXPECT_EQ(left, *f.left);
    }
    std::vector<std::string> temporaries = dir.files("tmp");
    std::erase(temporaries, ".filler");
    if (f.log_kept) {
        ASSERT_EQ(temporaries.size(), 1u);
        if (!stderr_closed) {
            EXPECT_NE(r.err.find(dir / "tmp/" + temporaries[0]), std::string::npos) << r.err;
        }
        if (f.encoder) {
            EXPECT_NE(read_file(dir / "tmp/" + temporaries[0]).find("fake "), std::string::npos);
        }
    } else if (f.exit_code >= 0 || f.signals.back() != SIGKILL) {
        EXPECT_TRUE(temporaries.empty()) << temporaries[0];
    }
    // However retrace ended, its encoder went with it.
    if (encoder > 0) {
        for (int i = 0; i < 50 && process_alive(encoder); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(process_alive(encoder)) << "the encoder outlived retrace";
    }
    if (f.check) f.check(out);
    if (f.check_run) f.check_run(out, r, modes);
}

void wav_matches(const std::string& out) { check_wav(out + "/a.wav"); }

void dro_whole(const std::string& out) {
    const std::string b = read_file(out + "/a.dro");
    ASSERT_GE(b.size(), 26u);
    EXPECT_EQ(b.substr(0, 8), "DBRAWOPL");
    // Header, code table (its size at byte 25), then the pairs it counts.
    EXPECT_EQ(b.size(), 26u + uint8_t(b[25]) + 2u * le32(b, 12));
}

void only_whole_frames(const std::string& out) {
    size_t frames = 0;
    for (const auto& e : std::filesystem::directory_iterator(out)) {
        const std::string name = e.path().filename();
        if (name == ".filler") continue;
        EXPECT_EQ(name.rfind("frame-", 0), 0u) << name;
        EXPECT_TRUE(read_png(e.path()).ok) << name;
        ++frames;
    }
    EXPECT_GT(frames, 0u);
}

// What 700 frames at 70.086 Hz hold: sound at 49,716 Hz, and milliseconds.
constexpr uint32_t kSampleFramesIn700Frames = 700 * 49'716 / 71;
constexpr uint32_t kMillisecondsIn700Frames = 700 * 1000 / 71;

// A file of the test's own, made before the run.
void make_file(const std::string& path, mode_t mode) {
    std::ofstream(path) << "an earlier file";
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The sticky, world-writable folder of /tmp, where another user (nobody)
// has planted a link to a file only its owner (root) may read.
void plant_link(const std::string& dir) {
    ASSERT_EQ(::chmod((dir + "/out").c_str(), 01777), 0);
    make_file(dir + "/victim", 0600);
    ASSERT_EQ(::symlink((dir + "/victim").c_str(), (dir + "/out/a.wav").c_str()), 0);
    ASSERT_EQ(::lchown((dir + "/out/a.wav").c_str(), 65534, 65534), 0);
}

// Stopped as Ctrl-Z stops it; the shell takes the terminal back (its own
// modes: lines and echo) while the job waits, and gives it back on fg.
void stopped_and_continued(Child& c, const std::string&) {
    c.signal(SIGTSTP);
    ASSERT_TRUE(c.wait_until([&] {
        std::ifstream stat("/proc/" + std::to_string(c.pid()) + "/stat");
        std::string fields;
        std::getline(stat, fields);
        const size_t end = fields.rfind(')');
        return end != std::string::npos && end + 2 < fields.size() && fields[end + 2] == 'T';
    }));
    EXPECT_TRUE(c.wait_until([&] { return c.terminal().find("\x1b[?1049l") != std::string::npos; }))
        << "the screen is kept while stopped";
    termios shell = c.terminal_modes();
    shell.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(::tcsetattr(c.terminal_fd(), TCSANOW, &shell), 0);
    c.signal(SIGCONT);
    // The screen is taken again only after the keys are back to one by one,
    // so a key typed from then on reaches the intro, however loaded the machine.
    const size_t left_at = c.terminal().find("\x1b[?1049l");
    EXPECT_TRUE(c.wait_until([&] { return c.terminal().find("\x1b[?1049h", left_at) != std::string::npos; }))
        << "the screen is not taken again on fg";
    c.type("q");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultRun,
    testing::Values(
        Fault{.name = "EncoderFails",
              .args = {"--frames", "30", "--record", "OUT/v.mp4", "--wav", "OUT/a.wav"},
              .encoder = kFailingEncoder,
              .says = "its messages are in",
              .left = std::vector<std::string>{"a.wav"},
              .log_kept = true,
              .check = wav_matches},
        Fault{.name = "EncoderKilledAtTheEnd",
              .args = {"--frames", "30", "--record", "OUT/v.mp4", "--wav", "OUT/a.wav"},
              .encoder = kKilledAtTheEnd,
              .says = "(killed by signal 9); its messages are in",
              .left = std::vector<std::string>{"a.wav"},
              .log_kept = true,
              .check = wav_matches},
        Fault{.name = "EncoderHangs",
              .args = {"--frames", "300", "--record", "OUT/v.mp4", "--wav", "OUT/a.wav"},
              .encoder = kHungEncoder,
              .says = "took nothing for 0.5 s",
              .left = std::vector<std::string>{"a.wav"},
              .check = wav_matches,
              .env = {{"RETRACE_ENCODER_TIMEOUT", "0.5"}}},
        Fault{.name = "EncoderTimeoutNotSeconds",
              .args = {"--frames", "30", "--record", "OUT/v.mp4", "--wav", "OUT/a.wav"},
              .encoder = kHungEncoder,
              .exit_code = 2,
              .says = "is \"soon\": give the seconds an encoder may go without progress",
              .left = std::vector<std::string>{},
              .env = {{"RETRACE_ENCODER_TIMEOUT", "soon"}}},
        Fault{.name = "SecondSignalWhileTheEncoderHangs",
              .args = {"--record", "OUT/v.mp4", "--wav", "OUT/a.wav"},
              .encoder = kHungEncoder,
              .signals = {SIGTERM, SIGTERM},
              .exit_code = -1,
              .left = std::vector<std::string>{"a.wav"},
              .check = wav_matches},
        Fault{.name = "SecondSignalOfAnyKind",
              .args = {"--record", "OUT/v.mp4", "--wav", "OUT/a.wav"},
              .encoder = kHungEncoder,
              .signals = {SIGHUP, SIGINT},
              .exit_code = -1,
              .left = std::vector<std::string>{"a.wav"},
              .check = wav_matches},
        Fault{.name = "RetraceKilled",
              .args = {"--record", "OUT/v.mp4"},
              .encoder = kHungEncoder,
              .signals = {SIGKILL},
              .exit_code = -1},
        Fault{.name = "FullDiskWav",
              .args = {"--frames", "700", "--wav", "OUT/a.wav"},
              .disk_free = 64 * 1024,
              .says = "No space left on device",
              .left = std::vector<std::string>{}},
        Fault{.name = "FullDiskRecord",
              .args = {"--frames", "140", "--record", "OUT/v.mp4"},
              .disk_free = 64 * 1024,
              .says = "its messages are in",
              .left = std::vector<std::string>{},
              .log_kept = true},
        Fault{.name = "FullDiskPng",
              .args = {"--frames", "700", "--png", "OUT/"},
              .disk_free = 64 * 1024,
              .says = "No space left on device",
              .check = only_whole_frames},
        Fault{.name = "FullDiskDro",
              .args = {"--frames", "10", "--dro", "OUT/a.dro"},
              .disk_free = 0,
              .exit_code = 2,
              .says = "No space left on device",
              .left = std::vector<std::string>{}},
        // The WAV fills the disk and goes; the capture is still written.
        Fault{.name = "FullDiskWavThenDro",
              .args = {"--frames", "700", "--wav", "OUT/a.wav", "--dro", "OUT/a.dro"},
              .disk_free = 64 * 1024,
              .says = "No space left on device",
              .left = std::vector<std::string>{"a.dro"},
              .check = dro_whole},
        // retrace --wav a.wav /ni >&-: the program's line must not land in a.wav.
        Fault{.name = "StdoutClosed",
              .args = {"--wav", "OUT/a.wav", "/ni"},
              .exit_code = 0,
              .left = std::vector<std::string>{"a.wav"},
              .check = wav_matches,
              .lines = 0,
              .closed = {1}},
        // ... 2>&-: the encoder's failure must not be written into a.wav.
        Fault{.name = "StderrClosed",
              .args = {"--frames", "30", "--record", "OUT/v.mp4", "--wav", "OUT/a.wav"},
              .encoder = kFailingEncoder,
              .left = std::vector<std::string>{"a.wav"},
              .log_kept = true,
              .check = wav_matches,
              .closed = {2}},
        // ... <&-: the frames' pipe must still be the encoder's stdin.
        Fault{.name = "StdinClosed",
              .args = {"--frames", "30", "--record", "OUT/v.mp4", "--no-sound"},
              .exit_code = 0,
              .left = std::vector<std::string>{"v.mp4"},
              .lines = 0,
              .closed = {0}},
        // Whatever retrace has open, the encoder gets its stdin, stdout and stderr only.
        Fault{.name = "EncoderGetsOnlyItsThreeDescriptors",
              .args = {"--frames", "5", "--record", "OUT/v.mp4", "--no-sound"},
              .encoder = kListsItsDescriptors,
              .says = "(Broken pipe)",
              .left = std::vector<std::string>{},
              .check = [](const std::string& out) { EXPECT_EQ(read_file(out + "/../encoder.fds"), "0\n1\n2\n3\n"); }},
        // retrace --terminal --dro a.dro, and the terminal window is closed.
        Fault{.name = "TerminalLost",
              .args = {"--terminal", "--dro", "OUT/a.dro"},
              .says = "the terminal went away",
              .left = std::vector<std::string>{"a.dro"},
              .check = dro_whole,
              .on_terminal = true,
              .timeout_seconds = 30,
              .during = [](Child& c, const std::string&) { c.hang_up(); }},
        // retrace --terminal, Ctrl-Z, fg, q.
        Fault{.name = "TerminalStoppedAndContinued",
              .args = {"--terminal"},
              .exit_code = 0,
              .lines = 0,
              .on_terminal = true,
              .timeout_seconds = 30,
              .during = stopped_and_continued,
              .check_run = terminal_given_back},
        // retrace --terminal, Ctrl-C twice in quick succession.
        Fault{.name = "TerminalTwoQuickStops",
              .args = {"--terminal"},
              .signals = {SIGINT, SIGINT},
              .exit_code = -1,
              .on_terminal = true,
              .signal_gap_ms = 10,
              .timeout_seconds = 30,
              .check_run = terminal_given_back},
        // retrace --terminal, then Ctrl-\ (or any signal that ends it).
        Fault{.name = "TerminalQuitSignal",
              .args = {"--terminal"},
              .signals = {SIGQUIT},
              .exit_code = -1,
              .on_terminal = true,
              .timeout_seconds = 30,
              .check_run = terminal_given_back},
        // As root: retrace --wav /tmp/a.wav, where nobody planted a.wav -> root's file.
        Fault{.name = "LinkPlantedInAStickyFolder",
              .args = {"--frames", "10", "--wav", "OUT/a.wav"},
              .exit_code = 2,
              .says = "OUT/a.wav is a link of another user",
              .left = std::vector<std::string>{"a.wav"},
              .check =
                  [](const std::string& out) {
                      EXPECT_EQ(read_file(out + "/../victim"), "an earlier file");
                      EXPECT_EQ(mode_of(out + "/../victim"), 0600u);
                  },
              .needs_root = true,
              .setup = plant_link},
        // retrace --wav a.wav over a 0600 a.wav.
        Fault{.name = "ReplacedFileKeepsItsMode",
              .args = {"--frames", "10", "--wav", "OUT/a.wav"},
              .exit_code = 0,
              .left = std::vector<std::string>{"a.wav"},
              .check =
                  [](const std::string& out) {
                      wav_matches(out);
                      EXPECT_EQ(mode_of(out + "/a.wav"), 0600u);
                  },
              .lines = 0,
              .setup = [](const std::string& dir) { make_file(dir + "/out/a.wav", 0600); }},
        // As root: retrace --wav a.wav over nobody's a.wav (shared, 0666).
        Fault{.name = "ReplacedFileKeepsItsOwner",
              .args = {"--frames", "10", "--wav", "OUT/a.wav"},
              .exit_code = 0,
              .left = std::vector<std::string>{"a.wav"},
              .check =
                  [](const std::string& out) {
                      wav_matches(out);
                      struct stat st {};
                      ::stat((out + "/a.wav").c_str(), &st);
                      EXPECT_EQ(st.st_uid, 65534u);
                  },
              .lines = 0,
              .needs_root = true,
              .setup =
                  [](const std::string& dir) {
                      make_file(dir + "/out/a.wav", 0666);
                      ASSERT_EQ(::chown((dir + "/out/a.wav").c_str(), 65534, 65534), 0);
                  }},
        // retrace --wav a.wav where a.wav has a second name elsewhere.
        Fault{.name = "ReplacedFileKeepsItsHardLink",
              .args = {"--frames", "10", "--wav", "OUT/a.wav"},
              .exit_code = 0,
              .left = std::vector<std::string>{"a.wav"},
              .check =
                  [](const std::string& out) {
                      wav_matches(out);
                      struct stat a {
                      }, other{};
                      ::stat((out + "/a.wav").c_str(), &a);
                      ::stat((out + "/../other-name").c_str(), &other);
                      EXPECT_EQ(a.st_ino, other.st_ino) << "a.wav is no longer the file other-name names";
                  },
              .lines = 0,
              .setup =
                  [](const std::string& dir) {
                      make_file(dir + "/out/a.wav", 0644);
                      ASSERT_EQ(::link((dir + "/out/a.wav").c_str(), (dir + "/other-name").c_str()), 0);
                  }},
        // retrace --wav a.wav where a.wav -> b.wav, which does not exist yet.
        Fault{.name = "DanglingLinkFollowed",
              .args = {"--frames", "10", "--wav", "OUT/a.wav"},
              .exit_code = 0,
              .left = std::vector<std::string>{"a.wav", "b.wav"},
              .check =
                  [](const std::string& out) {
                      EXPECT_TRUE(std::filesystem::is_symlink(out + "/a.wav"));
                      check_wav(out + "/b.wav");
                  },
              .lines = 0,
              .setup = [](const std::string& dir) { ASSERT_EQ(::symlink("b.wav", (dir + "/out/a.wav").c_str()), 0); }},
        // retrace --wav sub/a.wav; mv sub moved; Ctrl-C.
        Fault{.name = "FolderRenamedMidRun",
              .args = {"--wav", "OUT/sub/a.wav"},
              .signals = {SIGINT},
              .exit_code = 0,
              .left = std::vector<std::string>{"moved"},
              .check =
                  [](const std::string& out) {
                      EXPECT_EQ(TempDir::names_in(out + "/moved"), std::vector<std::string>{"a.wav"});
                      check_wav(out + "/moved/a.wav");
                  },
              .lines = 0,
              .setup = [](const std::string& dir) { std::filesystem::create_directory(dir + "/out/sub"); },
              .ready = [](const std::string& out) { return TempDir::names_in(out + "/sub").size() == 1; },
              .during =
                  [](Child&, const std::string& dir) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(300));
                      std::filesystem::rename(dir + "/out/sub", dir + "/out/moved");
                  }},
        // The frames fill the disk: each output either has the whole run or
        // is named in a line of its own (which fills it first varies).
        Fault{.name = "FullDiskPngWithWavAndDro",
              .args = {"--frames", "700", "--png", "OUT/p", "--wav", "OUT/a.wav", "--dro", "OUT/a.dro"},
              .disk_free = 64 * 1024,
              .says = "OUT/p/frame-",
              .check = [](const std::string& out) { only_whole_frames(out + "/p"); },
              .lines = std::nullopt,
              .check_run =
                  [](const std::string& out, const ChildResult& r, const termios&) {
                      size_t named = 0;
                      for (const char* name : {"a.wav", "a.dro"}) {
                          const std::string path = out + "/" + name;
                          if (r.err.find("cannot write " + path + ": ") != std::string::npos) {
                              ++named;
                              EXPECT_FALSE(std::filesystem::exists(path)) << name << " failed and was kept";
                          } else if (std::string(name) == "a.wav") {
                              EXPECT_GE(check_wav(path), kSampleFramesIn700Frames) << "a.wav stops short of the run";
                          } else {
                              dro_whole(out);
                              EXPECT_GE(le32(read_file(path), 0x10), kMillisecondsIn700Frames) << "a.dro stops short";
                          }
                      }
                      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1 + named) << r.err;
                      EXPECT_EQ(TempDir::names_in(out).size(), 2 + (2 - named)) << "p, .filler and the whole files";
                  }},
        // retrace --wav a.wav, a writable a.wav in a folder that is not.
        Fault{.name = "WritableFileInReadOnlyFolder",
              .args = {"--frames", "10", "--wav", "OUT/a.wav"},
              .disk_free = 64 * 1024,
              .exit_code = 2,
              .says = "--wav: cannot make a file in the folder OUT: Read-only file system",
              .left = std::vector<std::string>{"a.wav"},
              .read_only = true,
              .setup = [](const std::string& dir) { make_file(dir + "/out/a.wav", 0666); }},
        // retrace --png DIR on a read-only mount.
        Fault{.name = "PngOnReadOnlyMount",
              .args = {"--frames", "10", "--png", "OUT/"},
              .disk_free = 64 * 1024,
              .exit_code = 2,
              .says = "--png: cannot make a file in the folder OUT: Read-only file system",
              .left = std::vector<std::string>{},
              .read_only = true},
        // TMPDIR=/full retrace --record v.mp4: the sound's temporary goes there.
        Fault{.name = "FullTmpdirRecord",
              .args = {"--frames", "10", "--record", "OUT/v.mp4"},
              .disk_free = 0,
              .exit_code = 2,
              .says = "--record: TMPDIR",
              .left = std::vector<std::string>{},
              .disk_at = "tmp"},
        Fault{.name = "DisplayThatCannotBeOpened",
              .args = {},
              .exit_code = 2,
              .says = "DISPLAY=:99 could not be opened",
              .env = {{"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}}},
        Fault{.name = "HelpIntoFullDisk",
              .args = {"--help"},
              .says = "cannot write to standard output: No space left on device",
              .stdout_to = "/dev/full"},
        Fault{.name = "VersionIntoFullDisk",
              .args = {"--version"},
              .says = "cannot write to standard output: No space left on device",
              .stdout_to = "/dev/full"},
        Fault{.name = "SkipIntoFullDisk",
              .args = {"/ni"},
              .says = "cannot write to standard output: No space left on device",
              .stdout_to = "/dev/full"},
        // 301,016,000 frames are 2^32 ms: the capture's clock would wrap.
        Fault{.name = "DroLongerThanItsFormat",
              .args = {"--frames", "400000000", "--dro", "OUT/a.dro"},
              .exit_code = 2,
              .says = "--dro: a capture holds at most",
              .left = std::vector<std::string>{},
              .timeout_seconds = 20}),
    [](const testing::TestParamInfo<Fault>& p) { return std::string(p.param.name); });

}  // namespace
