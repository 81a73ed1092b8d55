// A RIFF/WAVE file of 16-bit PCM, written as the samples come. The header's
// sizes are brought up to date about once a second of sound and at close, so
// the file is valid however the run ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

class WavWriter {
public:
    // Throws std::runtime_error when the file cannot be created.
    WavWriter(const std::string& path, uint32_t sample_rate, uint16_t channels);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // `frames` sample frames of `channels` interleaved samples each.
    void write(const int16_t* samples, size_t frames);
    // Final header and close; throws on a write error.
    void close();


private:
    void update_header();

    std::string path_;
    FILE* file_ = nullptr;
    uint32_t sample_rate_;
    uint16_t channels_;
    uint64_t frames_ = 0;
    uint64_t frames_at_last_header_ = 0;
    std::vector<uint8_t> buffer_;
};

}  // namespace host
