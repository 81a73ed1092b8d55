// Runs that meet a fault: an encoder that fails, hangs or is orphaned, a
// second stop signal, a full disk. Whatever happens, what is left under an
// output's name is complete and valid, and no temporary file or folder
// stays behind.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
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
// The real ffmpeg encodes; the muxer that would write the file dies mid-way.
const char* kMuxerKilled =
    "case \"$*\" in *' nut '*) exec \"$REAL_FFMPEG\" \"$@\";; esac\n"
    "echo 'fake muxer: killed before the moov atom' >&2; kill -9 $$";

struct Fault {
    const char* name = "";
    std::vector<std::string> args = {};                   // "OUT/" stands for the output folder
    const char* encoder = nullptr;                        // a fake ffmpeg's script, or the real one
    std::optional<size_t> disk_free = {};                 // the output folder is a tmpfs with this much room (root only)
    std::vector<int> signals = {};                        // sent once the fake encoder runs (or frame 50 is out)
    int exit_code = 1;                                    // -1: ended by the last signal
    std::string says = "";                                // stderr holds this (one line)
    std::optional<std::vector<std::string>> left = {};    // the output folder afterwards
    bool log_kept = false;                                // TMPDIR holds ffmpeg's log, and nothing else
    std::function<void(const std::string& out)> check = {};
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
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class FaultRun : public testing::TestWithParam<Fault> {};

TEST_P(FaultRun, LeavesOnlyCompleteFiles) {
    const Fault& f = GetParam();
    TempDir dir;
    const std::string out = dir / "out";
    for (const char* sub : {"out", "tmp", "bin"}) std::filesystem::create_directory(dir / sub);
    std::optional<FullDisk> disk;
    if (f.disk_free) {
        disk.emplace(out, *f.disk_free);
        if (!disk->mounted) GTEST_SKIP() << "needs root to mount a small tmpfs";
    }
    ChildOptions o;
    o.env = {{"TMPDIR", dir / "tmp"}, {"FAKE_ENCODER_PID", dir / "encoder.pid"}, {"REAL_FFMPEG", host::find_ffmpeg()}};
    if (f.encoder) {
        std::ofstream(dir / "bin/ffmpeg") << "#!/bin/sh\n" << f.encoder << "\n";
        std::filesystem::permissions(dir / "bin/ffmpeg", std::filesystem::perms::owner_all);
        o.env["PATH"] = dir / "bin" + ":" + std::getenv("PATH");
    }
    std::vector<std::string> args;
    for (std::string a : f.args) args.push_back(a.rfind("OUT/", 0) == 0 ? out + a.substr(3) : a);

    Child c(args, o);
    pid_t encoder = -1;
    auto read_encoder = [&] {
        std::ifstream in(dir / "encoder.pid");
        return bool(in >> encoder);
    };
    if (!f.signals.empty()) {
        ASSERT_TRUE(c.wait_until([&] {
            return f.encoder ? read_encoder() : std::filesystem::exists(out + "/frame-000050.png");
        }));
        for (int sig : f.signals) {
            c.signal(sig);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    const ChildResult r = c.finish();
    if (f.encoder && encoder < 0) read_encoder();

    if (f.exit_code < 0) {
        EXPECT_EQ(r.term_signal, f.signals.back()) << r.err;
    } else {
        EXPECT_EQ(r.exit_code, f.exit_code) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
    if (f.left) {
        std::vector<std::string> left = dir.files("out");
        std::erase(left, ".filler");
        EXPECT_EQ(left, *f.left);
    }
    const std::vector<std::string> temporaries = dir.files("tmp");
    if (f.log_kept) {
        ASSERT_EQ(temporaries.size(), 1u);
        EXPECT_NE(r.err.find(dir / "tmp/" + temporaries[0]), std::string::npos) << r.err;
        if (f.encoder) {
            EXPECT_NE(read_file(dir / "tmp/" + temporaries[0]).find("fake "), std::string::npos);
        }
    } else if (f.exit_code >= 0 || f.signals.back() != SIGKILL) {
        EXPECT_TRUE(temporaries.empty()) << temporaries[0];
    }
    // However retrace ended, its encoder went with it.
    if (encoder > 0) {
        for (int i = 0; i < 50 && process_alive(encoder); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(process_alive(encoder)) << "the encoder outlived retrace";
    }
    if (f.check) f.check(out);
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
        Fault{.name = "MuxerKilled",
              .args = {"--frames", "30", "--record", "OUT/v.mp4", "--wav", "OUT/a.wav"},
              .encoder = kMuxerKilled,
              .says = "(killed by signal 9); its messages are in",
              .left = std::vector<std::string>{"a.wav"},
              .log_kept = true,
              .check = wav_matches},
        Fault{.name = "EncoderHangs",
              .args = {"--frames", "300", "--record", "OUT/v.mp4", "--wav", "OUT/a.wav"},
              .encoder = kHungEncoder,
              .says = "took no frame for 10 s",
              .left = std::vector<std::string>{"a.wav"},
              .check = wav_matches},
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
              .check = dro_whole}),
    [](const testing::TestParamInfo<Fault>& p) { return std::string(p.param.name); });

}  // namespace
