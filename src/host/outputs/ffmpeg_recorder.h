// Records a run as an MP4 through ffmpeg.
//
// The frames go as raw RGB through a pipe into one ffmpeg process, which
// encodes them at the VGA's exact frame rate (25,175,000 / 359,200 Hz) and
// scales them 5 x 3 with nearest neighbour to 1600 x 1200 (4:3). The sound
// goes into a temporary WAV file. At the end a second ffmpeg puts both into
// the MP4, each stream starting at the run's time zero, so picture and sound
// stay together whatever the length. ffmpeg runs in its own process group:
// a Ctrl-C at the terminal reaches only retrace, which ends the run through
// the program's shutdown and then finishes the file.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/vga.h"
#include "host/outputs/wav_writer.h"

namespace host {

// ffmpeg's path found through PATH, or "" when it is not installed.
std::string find_ffmpeg();

class FfmpegRecorder {
public:
    // Starts the encoder; throws std::runtime_error when it cannot.
    FfmpegRecorder(std::string output_path, bool with_sound);
    ~FfmpegRecorder();
    FfmpegRecorder(const FfmpegRecorder&) = delete;
    FfmpegRecorder& operator=(const FfmpegRecorder&) = delete;

    void video(const pc::Frame& frame);
    void audio(const int16_t* samples, size_t frames);
    // Ends the encoding and writes the MP4; throws on failure. Returns false
    // when no frame was recorded (then no file is written).
    bool finish();

private:
    void abandon();
    void remove_temporaries();

    std::string output_path_;
    std::string ffmpeg_;
    std::string temp_dir_;
    std::string video_path_;
    std::string audio_path_;
    std::unique_ptr<WavWriter> sound_;
    pid_t encoder_ = -1;
    int pipe_ = -1;
    uint64_t frames_ = 0;
    std::vector<uint8_t> rgb_;
};

}  // namespace host
