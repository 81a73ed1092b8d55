// 16-bit PCM WAV files whose header keeps up with the data.
#include "host/outputs/wav_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/cli/cli.h"
#include "host/session/last_resort.h"
#include "host/session/session.h"

namespace host {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kFmtChunkBytes = 16;

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

}  // namespace

void wav_header(uint8_t* h, uint32_t sample_rate, uint16_t channels, uint32_t data_bytes) {
    const uint32_t block_align = uint32_t(channels) * kBitsPerSample / 8;
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, data_bytes == kWavStreamSize ? kWavStreamSize : data_bytes + kWavHeaderBytes - 8);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, kFmtChunkBytes);
    put16(h + 20, kFormatPcm);
    put16(h + 22, channels);
    put32(h + 24, sample_rate);
    put32(h + 28, sample_rate * block_align);
    put16(h + 32, uint16_t(block_align));
    put16(h + 34, kBitsPerSample);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data_bytes);
}

WavWriter::WavWriter(const std::string& path, uint32_t sample_rate, uint16_t channels, uint64_t max_data_bytes)
    : streaming_(is_standard_output(path)),
      stream_open_(streaming_),
      sample_rate_(sample_rate),
      channels_(channels),
      max_data_bytes_(streaming_ ? UINT64_MAX : std::min(max_data_bytes, kWavMaxDataBytes)) {
    uint8_t h[kWavHeaderBytes];
    wav_header(h, sample_rate_, channels_, streaming_ ? kWavStreamSize : 0);
    if (streaming_) {
        // With O_APPEND a write at offset 0 would land at the end instead.
        struct stat st;
        const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
        stream_rewindable_ = ::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 &&
                             !(flags & O_APPEND) && ::lseek(STDOUT_FILENO, 0, SEEK_CUR) == 0;
        if (!write_all(STDOUT_FILENO, h, sizeof h)) fail(std::strerror(errno));
        return;
    }
    file_ = std::make_unique<StagedFile>(path);
    if (!file_->append(h, sizeof h)) fail(std::strerror(errno));
    rescue_slot_ = last_resort::save(&WavWriter::rescue, this);
}

// In the signal handler: the samples that reached the file, in whole sample
// frames, and a header that says so; then the final name.
void WavWriter::rescue(const void* context) {
    const WavWriter& w = *static_cast<const WavWriter*>(context);
    const StagedFile& f = *w.file_;
    struct stat st;
    if (::fstat(f.fd(), &st) != 0) return;
    const uint64_t frame_bytes = uint64_t(w.channels_) * 2;
    uint64_t data = st.st_size > off_t(kWavHeaderBytes) ? uint64_t(st.st_size) - kWavHeaderBytes : 0;
    data -= data % frame_bytes;
    if (data > w.max_data_bytes_) data = w.max_data_bytes_ - w.max_data_bytes_ % frame_bytes;
    uint8_t header[kWavHeaderBytes];
    wav_header(header, w.sample_rate_, w.channels_, uint32_t(data));
    if (::ftruncate(f.fd(), off_t(kWavHeaderBytes + data)) != 0) return;
    if (::pwrite(f.fd(), header, sizeof header, 0) != ssize_t(sizeof header)) return;
    f.publish();
}

WavWriter::~WavWriter() { last_resort::release(rescue_slot_); }

void WavWriter::fail(const std::string& reason) {
    const std::string message = "cannot write " + name() + ": " + reason;
    last_resort::release(rescue_slot_);
    rescue_slot_ = -1;
    file_.reset();
    stream_open_ = false;
    throw std::runtime_error(message);
}

std::string WavWriter::name() const { return streaming_ ? "the WAV stream on standard output" : file_->path(); }

void WavWriter::update_header() {
    uint8_t h[kWavHeaderBytes];
    wav_header(h, sample_rate_, channels_, uint32_t(frames_ * channels_ * 2));
    if (::pwrite(file_->fd(), h, sizeof h, 0) != ssize_t(sizeof h)) fail(std::strerror(errno));
    frames_at_last_header_ = frames_;
}

void WavWriter::write(const int16_t* samples, size_t frames) {
    if (!file_ && !stream_open_) return;
    const uint64_t frame_bytes = uint64_t(channels_) * 2;
    const uint64_t room = max_data_bytes_ / frame_bytes - frames_;
    if (frames > room) {
        frames = size_t(room);
        if (!capped_) {
            const uint64_t kept = frames_ + frames;
            report_error(name() + " is full: a WAV file holds at most " +
                         (max_data_bytes_ == kWavMaxDataBytes ? std::string("4 GiB")
                                                              : std::to_string(max_data_bytes_) + " bytes") +
                         " of sound; it keeps the first " + std::to_string(kept / sample_rate_) + "." +
                         std::to_string(kept % sample_rate_ * 10 / sample_rate_) +
                         " s and the rest of the run's sound is left out");
            capped_ = true;
        }
    }
    // Samples are stored little-endian.
    buffer_.resize(frames * frame_bytes);
    for (size_t i = 0; i < frames * channels_; ++i) put16(&buffer_[i * 2], uint16_t(samples[i]));
    size_t written = 0;
    if (streaming_) {
        if (!write_all(STDOUT_FILENO, buffer_.data(), buffer_.size(), &written)) fail(std::strerror(errno));
        frames_ += written / frame_bytes;
        return;
    }
    if (!file_->append(buffer_.data(), buffer_.size(), &written)) fail(std::strerror(errno));
    frames_ += written / frame_bytes;
    if (frames_ - frames_at_last_header_ >= sample_rate_) update_header();
}

void WavWriter::close() {
    if (streaming_) {
        stream_open_ = false;  // standard output stays open for the exit's flush
        const uint64_t data = frames_ * channels_ * 2;
        if (stream_rewindable_ && data <= kWavMaxDataBytes) {
            uint8_t h[kWavHeaderBytes];
            wav_header(h, sample_rate_, channels_, uint32_t(data));
            if (::pwrite(STDOUT_FILENO, h, sizeof h, 0) != ssize_t(sizeof h))
                throw std::runtime_error("cannot write " + name() + ": " + std::strerror(errno));
        }
        return;
    }
    if (!file_) return;
    update_header();
    last_resort::release(rescue_slot_);
    rescue_slot_ = -1;
    try {
        file_->commit();
    } catch (...) {
        file_.reset();
        throw;
    }
    file_.reset();
}

}  // namespace host
