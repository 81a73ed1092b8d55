// Recording through ffmpeg: a valid MP4 whose picture and sound line up,
// also when the run is ended by Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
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
    std::string v =
        capture("ffprobe -v error -count_frames -select_streams " + stream + " -show_entries stream=" + entry +
                " -of default=noprint_wrappers=1:nokey=1 '" + file + "'");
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

TEST_F(Record, RecordSizeGivesTheVideosSizeAndKeepsTheRest) {
    TempDir dir;
    const ChildResult r = run_retrace({"--frames", "40", "--record", dir / "small.mp4", "--record-size", "320x240"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string mp4 = dir / "small.mp4";
    EXPECT_EQ(probe(mp4, "v:0", "width,height"), "320\n240");
    EXPECT_EQ(probe(mp4, "v:0", "nb_read_frames"), "41");
    EXPECT_NEAR(std::stod(probe(mp4, "a:0", "duration")), std::stod(probe(mp4, "v:0", "duration")), 0.05);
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

// Each container with the codecs that fit it, under names ffmpeg would
// otherwise take for a protocol or an option; every picture tagged BT.709 at
// TV range.
struct Container {
    const char* name;
    const char* file;  // in the run's own folder, given as it is
    const char* video;
    const char* audio;
};

void PrintTo(const Container& c, std::ostream* os) { *os << c.file; }

class RecordContainer : public testing::TestWithParam<Container> {
protected:
    void SetUp() override {
        if (host::find_ffmpeg().empty() || capture("command -v ffprobe").empty())
            GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    }
};

TEST_P(RecordContainer, FollowsTheExtensionWithColourTags) {
    const Container& c = GetParam();
    TempDir dir;
    ChildOptions o;
    o.cwd = dir.path();
    const ChildResult r = run_retrace({"--frames", "40", "--record", c.file}, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(dir.files(), std::vector<std::string>{c.file}) << "a temporary was left behind";
    const std::string file = dir / c.file;
    EXPECT_EQ(probe(file, "v:0", "codec_name"), c.video);
    EXPECT_EQ(probe(file, "a:0", "codec_name"), c.audio);
    EXPECT_EQ(probe(file, "v:0", "nb_read_frames"), "41");
    EXPECT_EQ(probe(file, "v:0", "color_space,color_transfer,color_primaries,color_range"), "tv\nbt709\nbt709\nbt709");
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordContainer,
                         testing::Values(Container{"Mp4", "intro-17:05.mp4", "h264", "aac"},
                                         Container{"Matroska", "take:1.mkv", "h264", "flac"},
                                         Container{"WebM", "-y.webm", "vp9", "opus"},
                                         Container{"NetworkLookingName", "tcp:x.mp4", "h264", "aac"}),
                         [](const testing::TestParamInfo<Container>& p) { return std::string(p.param.name); });

// The pixels went through the BT.709 matrix: decoded with it, the inside of
// each flat area of colour is the PNG's colour; decoded with the BT.601
// matrix (what an untagged file gets) it is visibly off.
TEST_F(Record, PicturesConvertBackToTheDacsColoursWithBt709) {
    TempDir dir;
    ASSERT_EQ(run_retrace({"--frames", "399", "--record", dir / "v.mp4", "--png", dir / "f"}).exit_code, 0);
    const std::string png = read_file(dir / "f/frame-000400.png");
    ASSERT_EQ(capture("ffmpeg -v error -i '" + dir / "f/frame-000400.png" + "' -pix_fmt rgb24 -f rawvideo -y '" +
                      dir / "png.rgb" + "' && echo ok"),
              "ok\n");
    auto decoded = [&](const std::string& matrix) {
        const std::string out = dir / (matrix + ".rgb");
        capture("ffmpeg -v error -i '" + dir / "v.mp4" + "' -vf 'select=eq(n\\,399),scale=in_color_matrix=" + matrix +
                ":in_range=tv' -frames:v 1 -pix_fmt rgb24 -f rawvideo -y '" + out + "'");
        return read_file(out);
    };
    const std::string dac = read_file(dir / "png.rgb");
    constexpr int kW = 320, kH = 400, kScaledW = 1600;
    ASSERT_EQ(dac.size(), size_t(kW * kH * 3));
    auto at = [&](int x, int y, int c) { return uint8_t(dac[size_t((y * kW + x) * 3 + c)]); };
    // Mean of the largest component error at the middle of each pixel's 5 x 3
    // block, over coloured pixels with the same colour 2 pixels around.
    auto mean_error = [&](const std::string& video) {
        EXPECT_EQ(video.size(), size_t(kScaledW * 1200 * 3));
        if (video.size() != size_t(kScaledW * 1200 * 3)) return 1e9;
        double sum = 0;
        int n = 0;
        for (int y = 2; y < kH - 2; ++y)
            for (int x = 2; x < kW - 2; ++x) {
                const int lo = std::min({at(x, y, 0), at(x, y, 1), at(x, y, 2)});
                const int hi = std::max({at(x, y, 0), at(x, y, 1), at(x, y, 2)});
                if (hi - lo < 40) continue;
                bool flat = true;
                for (int dy = -2; dy <= 2 && flat; ++dy)
                    for (int dx = -2; dx <= 2 && flat; ++dx)
                        for (int c = 0; c < 3; ++c) flat = flat && at(x + dx, y + dy, c) == at(x, y, c);
                if (!flat) continue;
                const size_t i = size_t(((y * 3 + 1) * kScaledW + x * 5 + 2) * 3);
                int e = 0;
                for (int c = 0; c < 3; ++c) e = std::max(e, std::abs(int(uint8_t(video[i + c])) - int(at(x, y, c))));
                sum += e;
                ++n;
            }
        EXPECT_GT(n, 500) << "too few flat coloured pixels to judge";
        return sum / std::max(n, 1);
    };
    const double bt709 = mean_error(decoded("bt709"));
    const double bt601 = mean_error(decoded("bt601"));
    EXPECT_LT(bt709, 3.5);
    EXPECT_GT(bt601, 4.5);
}

}  // namespace
