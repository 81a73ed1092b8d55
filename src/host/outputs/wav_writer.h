// A RIFF/WAVE file of 16-bit PCM, written as the samples come, under a
// temporary name that becomes the file's name at close (StagedFile). The
// header's sizes are brought up to date about once a second of sound and at
// close, and only ever count bytes the system took, so the header never
// claims more than the file holds. A write that fails drops the file.
//
// Or a stream to standard output (the path "-"), which cannot go back to its
// header: both sizes then say FFFFFFFFh, the largest a RIFF size can be,
// which readers of a pipe take as "read to the end" (the value other tools
// stream with); nothing caps its length. When standard output is a file the
// stream began at the start of (`retrace --wav - > music.wav`), the header
// gets the true sizes at close, as a file's does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/outputs/staged_file.h"

namespace host {

constexpr uint32_t kWavHeaderBytes = 44;
// RIFF sizes are 32-bit: the RIFF size (file size - 8) must fit.
constexpr uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - (kWavHeaderBytes - 8);

// The RIFF and data size of a stream whose length is not known.
constexpr uint32_t kWavStreamSize = 0xFFFFFFFF;

// The 44-byte header of a file holding `data_bytes` of samples (a stream's
// for kWavStreamSize). Pure, so a signal handler may call it.
void wav_header(uint8_t* out, uint32_t sample_rate, uint16_t channels, uint32_t data_bytes);

class WavWriter {
public:
    // Throws std::runtime_error when the file cannot be created. The data
    // stops at `max_data_bytes` (the format's limit; smaller in tests).
    WavWriter(const std::string& path, uint32_t sample_rate, uint16_t channels,
              uint64_t max_data_bytes = kWavMaxDataBytes);
    ~WavWriter();  // an unclosed file is dropped
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // `frames` sample frames of `channels` interleaved samples each. Throws
    // when the file cannot take them (the file is dropped then). Past the
    // format's 4 GiB the samples are left out, said once on stderr.
    void write(const int16_t* samples, size_t frames);
    // Final header and the file's name; throws on a write error. Nothing
    // after a failed write.
    void close();

private:
    void update_header();
    std::string name() const;  // for messages
    static void rescue(const void* context);
    [[noreturn]] void fail(const std::string& reason);

    std::unique_ptr<StagedFile> file_;  // none for a stream
    bool streaming_ = false;
    bool stream_open_ = false;
    bool stream_rewindable_ = false;  // standard output is a file the stream began at the start of
    int rescue_slot_ = -1;
    uint32_t sample_rate_;
    uint16_t channels_;
    uint64_t max_data_bytes_;
    uint64_t frames_ = 0;
    uint64_t frames_at_last_header_ = 0;
    bool capped_ = false;
    std::vector<uint8_t> buffer_;
};

}  // namespace host
