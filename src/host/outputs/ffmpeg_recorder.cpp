// The recording: raw frames and raw samples piped into one ffmpeg, which
// encodes and muxes them as they come.
#include "host/outputs/ffmpeg_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "host/outputs/dac_colours.h"
#include "host/session/last_resort.h"
#include "pc/clock.h"

namespace host {

namespace {

constexpr uint64_t kFrameRateGcd = std::gcd(pc::kDotClockHz, pc::kDotsPerFrame);

// A reduced fraction, not a rounded decimal, so the picture does not drift from the sound:
// 25,175,000 and 359,200 share the divisor 200, which gives "125875/1796".
std::string frame_rate() {
    return std::to_string(pc::kDotClockHz / kFrameRateGcd) + "/" + std::to_string(pc::kDotsPerFrame / kFrameRateGcd);
}

// ffmpeg reads its two inputs in turn: at the start it reads no picture
// before the first sound, and the card's sound arrives up to its OPL thread's
// blocks in flight later than the frames (OplThread: 32 blocks of 512
// samples, about 23 frames). So up to this many frames wait here rather than
// hold up the run that makes the sound; past it the run waits for ffmpeg.
constexpr size_t kFramesWaiting = 48;
constexpr size_t kFrameBytes = size_t(pc::Frame::kWidth) * pc::Frame::kHeight * 3;

const char* kLogFile = "ffmpeg.log";
const char* kProgressFile = "progress";

// The card's samples as they are: 16-bit stereo in the machine's own order.
const char* raw_sample_format() { return std::endian::native == std::endian::little ? "s16le" : "s16be"; }

// A pipe whose write end never blocks (a hung encoder must not hang
// retrace); both ends close on exec, the read end is handed over by dup2.
void make_pipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
}

}  // namespace

FfmpegRecorder::FfmpegRecorder(std::string output_path, bool with_sound, RecordSize size)
    : output_path_(std::move(output_path)), format_(record_format(output_path_)), ffmpeg_(find_ffmpeg()) {
    if (!format_) throw std::runtime_error("--record: " + output_path_ + " must end in " + record_extensions());
    if (ffmpeg_.empty()) throw std::runtime_error("ffmpeg is not installed (not found on PATH)");
    std::string pattern = temp_root() + "/retrace-record-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder in " + temp_root() + ": " + std::strerror(errno));
    temp_dir_ = pattern;
    cleanup_slots_.push_back(last_resort::remove_folder(temp_dir_.c_str()));
    for (const char* name : {kLogFile, kProgressFile})
        cleanup_slots_.push_back(last_resort::remove_file(temp(name).c_str()));
    int frames_in[2] = {-1, -1}, sound_in[2] = {-1, -1};
    try {
        file_ = std::make_unique<StagedFile>(output_path_);
        make_pipe(frames_in);
        frames_in_.fd = frames_in[1];
        if (with_sound) {
            make_pipe(sound_in);
            sound_.fd = sound_in[1];
        }
        const std::string frame_size = std::to_string(pc::Frame::kWidth) + "x" + std::to_string(pc::Frame::kHeight);
        // Raw inputs say all there is to know about them: ffmpeg is told not
        // to read ahead to find out (by default seconds of each, which the
        // run would have to make before the encoding began).
        const std::vector<std::string> no_probing = {"-probesize", "32", "-analyzeduration", "0"};
        std::vector<std::string> args = no_probing;
        args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size", frame_size, "-framerate",
                                 frame_rate(), "-i", "pipe:0"});
        if (with_sound) {
            // A queue of its own deep enough that the sound, which comes in
            // small pieces, never holds up the picture's reading.
            args.insert(args.end(), no_probing.begin(), no_probing.end());
            args.insert(args.end(),
                        {"-thread_queue_size", "4096", "-f", raw_sample_format(), "-ar",
                         std::to_string(pc::kOplSampleHz), "-ac", "2", "-i",
                         "pipe:" + std::to_string(FfmpegProcess::kSecondInputFd), "-map", "0:v:0", "-map", "1:a:0"});
        }
        for (const std::vector<std::string>& part : {record_picture_filter(size), record_colour_tags()})
            args.insert(args.end(), part.begin(), part.end());
        args.insert(args.end(), format_->video_codec.begin(), format_->video_codec.end());
        if (with_sound) args.insert(args.end(), format_->audio_codec.begin(), format_->audio_codec.end());
        args.insert(args.end(), format_->muxer_options.begin(), format_->muxer_options.end());
        args.insert(args.end(), {"-f", format_->muxer, "-y", ffmpeg_file(file_->temporary())});
        encoder_ = std::make_unique<FfmpegProcess>(ffmpeg_, args, frames_in[0], temp(kLogFile), temp(kProgressFile),
                                                   sound_in[0]);
    } catch (...) {
        for (int fd : {frames_in[0], sound_in[0]})
            if (fd >= 0) ::close(fd);
        remove_temporaries();
        throw;
    }
    for (int fd : {frames_in[0], sound_in[0]})
        if (fd >= 0) ::close(fd);
}

FfmpegRecorder::~FfmpegRecorder() { remove_temporaries(); }

void FfmpegRecorder::close_inputs() {
    for (int* fd : {&frames_in_.fd, &sound_.fd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void FfmpegRecorder::remove_temporaries() {
    close_inputs();
    encoder_.reset();
    file_.reset();  // an uncommitted file goes
    if (!temp_dir_.empty()) {
        for (const char* name : {kLogFile, kProgressFile}) ::unlink(temp(name).c_str());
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
    // The 4 given to mkstemps is the length of ".log", which follows the six X it fills in. The
    // empty file it makes reserves the name until the rename replaces it.
    std::string kept = temp_root() + "/retrace-ffmpeg-XXXXXX.log";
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
    // Only now, since the log had to be moved out first. This also resets encoder_, so later
    // video() calls do nothing, and failed_ tells the owner not to call finish().
    remove_temporaries();
    failed_ = true;
    throw std::runtime_error(message);
}

void FfmpegRecorder::video(const pc::Frame& frame) {
    if (!encoder_) return;
    std::vector<uint8_t> rgb(kFrameBytes);
    frame_to_rgb24(frame, rgb.data(), size_t(pc::Frame::kWidth) * 3);
    frames_in_.add(std::move(rgb));
    ++frames_;
    try {
        encoder_->pump({&frames_in_, &sound_}, [&] { return frames_in_.waiting() <= kFramesWaiting * kFrameBytes; });
    } catch (const std::exception& e) {
        fail(std::string("encode the video: ") + e.what());
    }
}

void FfmpegRecorder::audio(const int16_t* samples, size_t frames) {
    if (!encoder_ || sound_.fd < 0) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
    sound_.add(std::vector<uint8_t>(bytes, bytes + frames * 2 * sizeof(int16_t)));
    try {
        sound_.send_what_fits();
        frames_in_.send_what_fits();
    } catch (const std::exception& e) {
        fail(std::string("encode the sound: ") + e.what());
    }
}

bool FfmpegRecorder::finish() {
    if (!encoder_) throw std::runtime_error(output_path_ + " was not written");
    try {
        encoder_->pump({&frames_in_, &sound_}, [&] { return frames_in_.empty() && sound_.empty(); });
    } catch (const std::exception& e) {
        fail("encode the recording: " + std::string(e.what()));
    }
    close_inputs();
    const std::string encoded = encoder_->wait();
    encoder_.reset();
    if (frames_ == 0) {
        remove_temporaries();
        return false;
    }
    if (!encoded.empty()) fail("write " + output_path_ + " (" + encoded + ")");
    file_->commit();
    remove_temporaries();
    return true;
}

}  // namespace host
