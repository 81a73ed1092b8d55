// The MP4 recording: raw frames piped to ffmpeg, the sound to a temporary
// WAV, both put together when the run has ended.
#include "host/outputs/ffmpeg_recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "pc/clock.h"
#include "host/outputs/dac_colours.h"

extern char** environ;

namespace host {

namespace {

// 5 x 3 copies of each pixel make 320 x 400 into 4:3 with whole pixels.
constexpr int kRecordWidth = pc::Frame::kWidth * 5;
constexpr int kRecordHeight = pc::Frame::kHeight * 3;
// AAC knows a fixed set of rates; the OPL2's 49,716 Hz is resampled.
constexpr int kRecordSoundHz = 48'000;

// 25,175,000 / 359,200 Hz in lowest terms.
constexpr uint64_t kFrameRateGcd = std::gcd(pc::kDotClockHz, pc::kDotsPerFrame);
constexpr uint64_t kFrameRateNumerator = pc::kDotClockHz / kFrameRateGcd;
constexpr uint64_t kFrameRateDenominator = pc::kDotsPerFrame / kFrameRateGcd;

std::string frame_rate() {
    return std::to_string(kFrameRateNumerator) + "/" + std::to_string(kFrameRateDenominator);
}

bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Runs ffmpeg with `args` (its own process group, default signals), its
// standard input from `input_fd` (or /dev/null when -1).
pid_t spawn_ffmpeg(const std::string& ffmpeg, const std::vector<std::string>& args, int input_fd) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ffmpeg.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int err = posix_spawn(&pid, ffmpeg.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) throw std::runtime_error("cannot start " + ffmpeg + ": " + std::strerror(err));
    return pid;
}

bool wait_success(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string find_ffmpeg() {
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/ffmpeg";
            struct stat st;
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && executable(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return "";
}

FfmpegRecorder::FfmpegRecorder(std::string output_path, bool with_sound)
    : output_path_(std::move(output_path)), ffmpeg_(find_ffmpeg()) {
    if (ffmpeg_.empty()) throw std::runtime_error("ffmpeg is not installed (not found on PATH)");
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/retrace-record-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory: " + std::string(std::strerror(errno)));
    temp_dir_ = pattern;
    video_path_ = temp_dir_ + "/video.nut";
    if (with_sound) {
        audio_path_ = temp_dir_ + "/sound.wav";
        sound_ = std::make_unique<WavWriter>(audio_path_, uint32_t(pc::kOplSampleHz), 2);
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe: " + std::string(std::strerror(errno)));
    const std::string size = std::to_string(pc::Frame::kWidth) + "x" + std::to_string(pc::Frame::kHeight);
    const std::string scale =
        "scale=" + std::to_string(kRecordWidth) + ":" + std::to_string(kRecordHeight) + ":flags=neighbor";
    try {
        encoder_ = spawn_ffmpeg(ffmpeg_,
                                {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "rawvideo",
                                 "-pix_fmt", "rgb24", "-video_size", size, "-framerate", frame_rate(), "-i",
                                 "pipe:0", "-vf", scale, "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
                                 "-pix_fmt", "yuv420p", "-f", "nut", video_path_},
                                fds[0]);
    } catch (...) {
        ::close(fds[0]);
        ::close(fds[1]);
        remove_temporaries();
        throw;
    }
    ::close(fds[0]);
    pipe_ = fds[1];
    rgb_.resize(size_t(pc::Frame::kWidth) * pc::Frame::kHeight * 3);
}

FfmpegRecorder::~FfmpegRecorder() {
    if (encoder_ > 0 || pipe_ >= 0) abandon();
}

void FfmpegRecorder::abandon() {
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    if (encoder_ > 0) {
        ::kill(encoder_, SIGKILL);
        wait_success(encoder_);
    }
    encoder_ = -1;
    sound_.reset();
    remove_temporaries();
}

void FfmpegRecorder::remove_temporaries() {
    if (temp_dir_.empty()) return;
    if (!video_path_.empty()) ::unlink(video_path_.c_str());
    if (!audio_path_.empty()) ::unlink(audio_path_.c_str());
    ::rmdir(temp_dir_.c_str());
    temp_dir_.clear();
}

void FfmpegRecorder::video(const pc::Frame& frame) {
    if (pipe_ < 0) return;
    frame_to_rgb24(frame, rgb_.data(), size_t(pc::Frame::kWidth) * 3);
    size_t done = 0;
    while (done < rgb_.size()) {
        const ssize_t n = ::write(pipe_, rgb_.data() + done, rgb_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("ffmpeg stopped taking frames (" + std::string(std::strerror(errno)) + ")");
        }
        done += size_t(n);
    }
    ++frames_;
}

void FfmpegRecorder::audio(const int16_t* samples, size_t frames) {
    if (sound_) sound_->write(samples, frames);
}

bool FfmpegRecorder::finish() {
    ::close(pipe_);
    pipe_ = -1;
    const bool encoded = wait_success(encoder_);
    encoder_ = -1;
    if (sound_) sound_->close();
    if (frames_ == 0) {
        remove_temporaries();
        return false;
    }
    if (!encoded) {
        remove_temporaries();
        throw std::runtime_error("ffmpeg failed to encode the video");
    }
    std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", video_path_};
    if (sound_) {
        args.insert(args.end(), {"-i", audio_path_, "-map", "0:v:0", "-map", "1:a:0", "-c:a", "aac", "-b:a",
                                 "192k", "-ar", std::to_string(kRecordSoundHz)});
    }
    // A track timescale of the frame rate's numerator gives every frame the
    // same whole number of ticks.
    args.insert(args.end(), {"-c:v", "copy", "-video_track_timescale", std::to_string(kFrameRateNumerator),
                             "-movflags", "+faststart", "-f", "mp4", output_path_});
    const pid_t muxer = spawn_ffmpeg(ffmpeg_, args, -1);
    const bool muxed = wait_success(muxer);
    remove_temporaries();
    if (!muxed) throw std::runtime_error("ffmpeg failed to write " + output_path_);
    return true;
}

}  // namespace host
