// Each file output wrapped for the session: PNG sequence, WAV, MP4, DRO.
#include "host/outputs/file_outputs.h"

#include <cstdio>

#include "host/outputs/ffmpeg_recorder.h"
#include "host/outputs/opl_capture.h"
#include "host/outputs/png_writer.h"
#include "host/outputs/wav_writer.h"
#include "host/session/session.h"
#include "pc/clock.h"

namespace host {

namespace {

// Needs no finish(): each frame is committed as a file of its own inside write(), so a run that
// stops early keeps the frames already written.
class PngOutput : public Output {
public:
    // With `overwrite`, the writer's constructor deletes files named "frame-", digits, ".png" from
    // the directory before the run; other names there are left alone.
    PngOutput(const std::string& directory, bool overwrite) : writer_(directory, overwrite) {}
    // The number becomes the file name, padded to six digits: frame 42 goes to frame-000042.png.
    void frame(const pc::Frame& frame, uint64_t number) override { writer_.write(frame, number); }
    bool takes_pictures() const override { return true; }

private:
    PngSequenceWriter writer_;
};

class WavOutput : public Output {
public:
    explicit WavOutput(const std::string& path)
        : streaming_(is_standard_output(path)), writer_(path, uint32_t(pc::kOplSampleHz), 2) {}
    // Standard output carries the sound: what the program prints goes to
    // standard error, where it does not break the stream.
    void attach(pc::Machine& m) override {
        // For an ordinary file the machine's on_stdout hook stays as it was.
        if (streaming_)
            m.dos.on_stdout = [](const char* text, size_t n) {
                std::fwrite(text, 1, n, stderr);
                std::fflush(stderr);
            };
    }
    void audio(const int16_t* samples, size_t frames) override { writer_.write(samples, frames); }
    bool takes_audio() const override { return true; }
    void finish(const pc::Machine&) override { writer_.close(); }

private:
    bool streaming_;
    WavWriter writer_;
};

class VideoOutput : public Output {
public:
    VideoOutput(const std::string& path, bool with_sound, RecordSize size)
        : path_(path), with_sound_(with_sound), recorder_(path, with_sound, size) {}
    // May hold up the run: video() returns once no more than 48 frames wait for ffmpeg, and throws
    // when the encoder fails or hangs.
    void frame(const pc::Frame& frame, uint64_t) override { recorder_.video(frame); }
    void audio(const int16_t* samples, size_t frames) override { recorder_.audio(samples, frames); }
    bool takes_audio() const override { return with_sound_; }
    bool takes_pictures() const override { return true; }
    void finish(const pc::Machine&) override {
        // A failed recorder has already dropped its encoder, so finish() would throw a second,
        // less telling error.
        if (recorder_.failed()) return;  // said when it failed
        if (!recorder_.finish()) report_error("no frame was scanned out; " + path_ + " was not written");
    }

private:
    std::string path_;
    bool with_sound_;
    FfmpegRecorder recorder_;
};

}  // namespace

// If a later constructor throws, the outputs already in the vector are destroyed as the exception
// leaves. `o.sound` affects only the video.
Outputs file_outputs(const Options& o) {
    Outputs outputs;
    if (!o.png_dir.empty()) outputs.push_back(std::make_unique<PngOutput>(o.png_dir, o.overwrite));
    if (!o.wav_path.empty()) outputs.push_back(std::make_unique<WavOutput>(o.wav_path));
    if (!o.record_path.empty()) outputs.push_back(std::make_unique<VideoOutput>(o.record_path, o.sound, o.record_size));
    // Fed by the card's write hook, not by audio(), so it leaves takes_audio() false.
    if (!o.dro_path.empty()) outputs.push_back(std::make_unique<OplCapture>(o.dro_path));
    return outputs;
}

}  // namespace host
