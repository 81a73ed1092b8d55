// Recording through ffmpeg: a valid MP4 whose picture and sound line up,
// also when the run is ended by Ctrl-C.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/outputs/ffmpeg_recorder.h"
#include "subprocess.h"
#include "temp_dir.h"

namespace {

std::string capture(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

// One value of one stream, as ffprobe reports it.
std::string probe(const std::string& file, const std::string& stream, const std::string& entry) {
    std::string v = capture("ffprobe -v error -count_frames -select_streams " + stream + " -show_entries stream=" +
                            entry + " -of default=noprint_wrappers=1:nokey=1 '" + file + "'");
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

class Record : public testing::Test {
protected:
    void SetUp() override {
        if (host::find_ffmpeg().empty() || capture("command -v ffprobe").empty())
            GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    }
};

TEST_F(Record, HoldsEveryFrameAtTheVgaRateWithTheSound) {
    TempDir dir;
    std::filesystem::create_directory(dir / "tmp");
    ChildOptions o;
    o.env = {{"TMPDIR", dir / "tmp"}};
    const ChildResult r = run_retrace({"--frames", "140", "--record", dir / "out.mp4", "--png", dir / "f"}, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string mp4 = dir / "out.mp4";
    EXPECT_EQ(probe(mp4, "v:0", "width,height"), "1600\n1200");
    EXPECT_EQ(probe(mp4, "v:0", "nb_read_frames"), std::to_string(dir.files("f").size()));
    EXPECT_EQ(probe(mp4, "v:0", "avg_frame_rate"), "125875/1796");  // 25,175,000 / 359,200
    const double video = std::stod(probe(mp4, "v:0", "duration"));
    const double sound = std::stod(probe(mp4, "a:0", "duration"));
    EXPECT_NEAR(video, double(dir.files("f").size()) * 359'200.0 / 25'175'000.0, 0.001);
    EXPECT_NEAR(sound, video, 0.05);
    EXPECT_TRUE(dir.files("tmp").empty()) << "temporary files left behind";
}

TEST_F(Record, CtrlCLeavesAValidFile) {
    TempDir dir;
    Child c({"--record", dir / "out.mp4", "--png", dir / "f"});
    ASSERT_TRUE(c.wait_until([&] { return std::filesystem::exists(dir / "f/frame-000100.png"); }));
    c.signal(SIGINT);
    const ChildResult r = c.finish();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string frames = probe(dir / "out.mp4", "v:0", "nb_read_frames");
    EXPECT_EQ(frames, std::to_string(dir.files("f").size()));
    EXPECT_EQ(probe(dir / "out.mp4", "a:0", "codec_name"), "aac");
}

}  // namespace
