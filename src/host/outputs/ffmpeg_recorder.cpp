// The MP4 recording: raw frames piped to ffmpeg, the sound to a temporary
// WAV, both put together when the run has ended.
#include "host/outputs/ffmpeg_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "host/outputs/dac_colours.h"
#include "host/last_resort.h"
#include "pc/clock.h"

namespace host {

namespace {

constexpr uint64_t kFrameRateGcd = std::gcd(pc::kDotClockHz, pc::kDotsPerFrame);

std::string frame_rate() {
    return std::to_string(pc::kDotClockHz / kFrameRateGcd) + "/" + std::to_string(pc::kDotsPerFrame / kFrameRateGcd);
}

const char* kVideoFile = "video.nut";
const char* kSoundFile = "sound.wav";
const char* kLogFile = "ffmpeg.log";
const char* kProgressFile = "progress";

}  // namespace

std::string record_temp_root() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

FfmpegRecorder::FfmpegRecorder(std::string output_path, bool with_sound)
    : output_path_(std::move(output_path)), format_(record_format(output_path_)), ffmpeg_(find_ffmpeg()) {
    if (!format_) throw std::runtime_error("--record: " + output_path_ + " must end in " + record_extensions());
    if (ffmpeg_.empty()) throw std::runtime_error("ffmpeg is not installed (not found on PATH)");
    std::string pattern = record_temp_root() + "/retrace-record-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder in " + record_temp_root() + ": " + std::strerror(errno));
    temp_dir_ = pattern;
    cleanup_slots_.push_back(last_resort::remove_folder(temp_dir_.c_str()));
    for (const char* name : {kVideoFile, kSoundFile, kLogFile, kProgressFile})
        cleanup_slots_.push_back(last_resort::remove_file(temp(name).c_str()));
    try {
        if (with_sound) sound_ = std::make_unique<WavWriter>(temp(kSoundFile), uint32_t(pc::kOplSampleHz), 2);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
        pipe_ = fds[1];
        // Never block on a full pipe: a hung encoder must not hang retrace.
        ::fcntl(pipe_, F_SETFL, ::fcntl(pipe_, F_GETFL) | O_NONBLOCK);
        const std::string size = std::to_string(pc::Frame::kWidth) + "x" + std::to_string(pc::Frame::kHeight);
        std::vector<std::string> args = {"-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", size,
                                         "-framerate", frame_rate(), "-i", "pipe:0"};
        for (const std::vector<std::string>& part : {record_picture_filter(), record_colour_tags()})
            args.insert(args.end(), part.begin(), part.end());
        args.insert(args.end(), format_->video_codec.begin(), format_->video_codec.end());
        args.insert(args.end(), {"-f", "nut", "-y", ffmpeg_file(temp(kVideoFile))});
        try {
            encoder_ = std::make_unique<FfmpegProcess>(ffmpeg_, args, fds[0], temp(kLogFile), temp(kProgressFile));
        } catch (...) {
            ::close(fds[0]);
            throw;
        }
        ::close(fds[0]);
    } catch (...) {
        remove_temporaries();
        throw;
    }
    rgb_.resize(size_t(pc::Frame::kWidth) * pc::Frame::kHeight * 3);
}

FfmpegRecorder::~FfmpegRecorder() { remove_temporaries(); }

void FfmpegRecorder::remove_temporaries() {
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    encoder_.reset();
    sound_.reset();
    if (!temp_dir_.empty()) {
        for (const char* name : {kVideoFile, kSoundFile, kLogFile, kProgressFile}) ::unlink(temp(name).c_str());
        ::rmdir(temp_dir_.c_str());
        temp_dir_.clear();
    }
    for (int slot : cleanup_slots_) last_resort::release(slot);
    cleanup_slots_.clear();
}

// One line that says what failed and where ffmpeg's own words are: the log
// is moved out of the temporary folder, which goes.
void FfmpegRecorder::fail(const std::string& what) {
    std::string message = "ffmpeg failed to " + what;
    std::string kept = record_temp_root() + "/retrace-ffmpeg-XXXXXX.log";
    struct stat st;
    const bool said_something = ::stat(temp(kLogFile).c_str(), &st) == 0 && st.st_size > 0;
    const int fd = said_something ? ::mkstemps(kept.data(), 4) : -1;
    if (fd >= 0) {
        ::close(fd);
        if (::rename(temp(kLogFile).c_str(), kept.c_str()) == 0) {
            message += "; its messages are in " + kept;
        } else {
            ::unlink(kept.c_str());
        }
    }
    remove_temporaries();
    failed_ = true;
    throw std::runtime_error(message);
}

void FfmpegRecorder::video(const pc::Frame& frame) {
    if (!encoder_) return;
    frame_to_rgb24(frame, rgb_.data(), size_t(pc::Frame::kWidth) * 3);
    try {
        encoder_->feed(pipe_, rgb_.data(), rgb_.size());
    } catch (const std::exception& e) {
        fail(std::string("encode the video: ") + e.what());
    }
    ++frames_;
}

void FfmpegRecorder::audio(const int16_t* samples, size_t frames) {
    if (sound_) sound_->write(samples, frames);
}

bool FfmpegRecorder::finish() {
    if (!encoder_) throw std::runtime_error(output_path_ + " was not written");
    ::close(pipe_);
    pipe_ = -1;
    const std::string encoded = encoder_->wait();
    encoder_.reset();
    if (sound_) sound_->close();
    if (frames_ == 0) {
        remove_temporaries();
        return false;
    }
    if (!encoded.empty()) fail("encode the video (" + encoded + ")");

    StagedFile file(output_path_);
    std::vector<std::string> args = {"-i", ffmpeg_file(temp(kVideoFile))};
    if (sound_) {
        args.insert(args.end(), {"-i", ffmpeg_file(temp(kSoundFile)), "-map", "0:v:0", "-map", "1:a:0"});
        args.insert(args.end(), format_->audio_codec.begin(), format_->audio_codec.end());
    }
    args.insert(args.end(), {"-c:v", "copy"});
    const std::vector<std::string> tags = record_colour_tags();
    args.insert(args.end(), tags.begin(), tags.end());
    args.insert(args.end(), format_->muxer_options.begin(), format_->muxer_options.end());
    args.insert(args.end(), {"-f", format_->muxer, "-y", ffmpeg_file(file.temporary())});
    std::string muxed;
    {
        FfmpegProcess muxer(ffmpeg_, args, -1, temp(kLogFile), temp(kProgressFile));
        muxed = muxer.wait();
    }
    if (!muxed.empty()) fail("write " + output_path_ + " (" + muxed + ")");
    file.commit();
    remove_temporaries();
    return true;
}

}  // namespace host
