// Records a run as a video through ffmpeg (--record FILE; the container and
// codecs follow FILE's extension, record_format.h).
//
// The frames go as raw RGB through a pipe into one ffmpeg process, which
// encodes them at the VGA's exact frame rate (25,175,000 / 359,200 Hz),
// scaled with nearest neighbour (by default 5 x 3 to 1600 x 1200, 4:3;
// --record-size), converted with the BT.709 matrix and tagged so. The sound
// goes as raw samples at the card's rate through a second pipe into the same
// process, which encodes it beside the picture and puts both into the file as
// they come, each stream starting at the run's time zero, so picture and
// sound stay together whatever the length, and nothing is left to do when
// the run ends. The file is written under a temporary name beside FILE and
// renamed when whole; ffmpeg's messages and progress go to a temporary
// folder (under TMPDIR), whose log is kept (and named in the one-line error)
// only when ffmpeg fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/outputs/ffmpeg_process.h"
#include "host/outputs/record_format.h"
#include "host/outputs/staged_file.h"
#include "host/outputs/temp_root.h"
#include "pc/vga.h"

namespace host {

class FfmpegRecorder {
public:
    // Starts the encoder; throws std::runtime_error when it cannot.
    FfmpegRecorder(std::string output_path, bool with_sound, RecordSize size = {});
    ~FfmpegRecorder();  // an unfinished recording leaves nothing behind
    FfmpegRecorder(const FfmpegRecorder&) = delete;
    FfmpegRecorder& operator=(const FfmpegRecorder&) = delete;

    void video(const pc::Frame& frame);
    void audio(const int16_t* samples, size_t frames);
    // Ends the encoding and writes the file; throws on failure. Returns false
    // when no frame was recorded (then no file is written).
    bool finish();
    // True once the recording failed and said so; nothing is left to finish.
    bool failed() const { return failed_; }

private:
    [[noreturn]] void fail(const std::string& what);
    void close_inputs();
    void remove_temporaries();
    std::string temp(const std::string& name) const { return temp_dir_ + "/" + name; }

    std::string output_path_;
    const RecordFormat* format_;
    std::string ffmpeg_;
    std::string temp_dir_;
    std::vector<int> cleanup_slots_;
    std::unique_ptr<StagedFile> file_;
    std::unique_ptr<FfmpegProcess> encoder_;
    Backlog frames_in_;  // the frames and their pipe
    Backlog sound_;      // the samples and their pipe (fd -1 without sound)
    uint64_t frames_ = 0;
    bool failed_ = false;
};

}  // namespace host
