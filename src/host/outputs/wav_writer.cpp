// 16-bit PCM WAV files whose header keeps up with the data.
#include "host/outputs/wav_writer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace host {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kBitsPerSample = 16;
// RIFF sizes are 32-bit: the data chunk stops growing at the largest whole
// number of sample frames that fits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

}  // namespace

WavWriter::WavWriter(const std::string& path, uint32_t sample_rate, uint16_t channels)
    : path_(path), sample_rate_(sample_rate), channels_(channels) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    update_header();
}

WavWriter::~WavWriter() {
    if (file_) {
        try {
            close();
        } catch (const std::exception&) {
            // Already failing; the caller has reported the first error.
        }
    }
}

void WavWriter::update_header() {
    const uint32_t block_align = uint32_t(channels_) * kBitsPerSample / 8;
    const uint32_t data_bytes = uint32_t(frames_ * block_align);
    uint8_t h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, data_bytes + kHeaderBytes - 8);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, kFormatPcm);
    put16(h + 22, channels_);
    put32(h + 24, sample_rate_);
    put32(h + 28, sample_rate_ * block_align);
    put16(h + 32, uint16_t(block_align));
    put16(h + 34, kBitsPerSample);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, data_bytes);
    const bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h &&
                    std::fseek(file_, 0, SEEK_END) == 0 && std::fflush(file_) == 0;
    if (!ok) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
    frames_at_last_header_ = frames_;
}

void WavWriter::write(const int16_t* samples, size_t frames) {
    if (!file_) return;
    const uint64_t block_align = uint64_t(channels_) * 2;
    const uint64_t room = kMaxDataBytes / block_align - frames_;
    if (frames > room) frames = size_t(room);
    // Samples are stored little-endian.
    std::vector<uint8_t>& bytes = buffer_;
    bytes.resize(frames * channels_ * 2);
    for (size_t i = 0; i < frames * channels_; ++i) put16(&bytes[i * 2], uint16_t(samples[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
    frames_ += frames;
    if (frames_ - frames_at_last_header_ >= sample_rate_) update_header();
}

void WavWriter::close() {
    if (!file_) return;
    FILE* f = file_;
    std::string error;
    try {
        update_header();
    } catch (const std::exception& e) {
        error = e.what();
    }
    file_ = nullptr;
    if (std::fclose(f) != 0 && error.empty()) error = "cannot write " + path_ + ": " + std::strerror(errno);
    if (!error.empty()) throw std::runtime_error(error);
}

}  // namespace host
