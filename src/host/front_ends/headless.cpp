#include "host/front_ends/headless.h"

#include <memory>
#include <stdexcept>

#include "host/outputs/ffmpeg_recorder.h"
#include "host/front_ends/key_queue.h"
#include "host/outputs/opl_capture.h"
#include "pc/clock.h"
#include "host/outputs/png_writer.h"
#include "host/progress.h"
#include "host/run.h"
#include "host/stop_signal.h"
#include "host/outputs/wav_writer.h"

namespace host {

namespace {

struct Outputs {
    std::unique_ptr<PngSequenceWriter> png;
    std::unique_ptr<WavWriter> wav;
    std::unique_ptr<FfmpegRecorder> recorder;

    explicit Outputs(const Options& o) {
        if (!o.png_dir.empty()) png = std::make_unique<PngSequenceWriter>(o.png_dir);
        if (!o.wav_path.empty()) wav = std::make_unique<WavWriter>(o.wav_path, uint32_t(pc::kOplSampleHz), 2);
        if (!o.record_path.empty()) recorder = std::make_unique<FfmpegRecorder>(o.record_path, o.sound);
    }

    // Closes every file; reports each failure. False if any failed.
    bool finish(const Options& o) {
        bool ok = true;
        auto attempt = [&](auto&& step) {
            try {
                step();
            } catch (const std::exception& e) {
                report_error(e.what());
                ok = false;
            }
        };
        if (wav) attempt([&] { wav->close(); });
        if (recorder) attempt([&] {
            if (!recorder->finish()) report_error("no frame was scanned out; " + o.record_path + " was not written");
        });
        return ok;
    }
};

}  // namespace

HeadlessResult headless_run(const Options& options) {
    HeadlessResult result;
    install_stop_signals();
    std::unique_ptr<Outputs> outputs;
    try {
        outputs = std::make_unique<Outputs>(options);
    } catch (const std::exception& e) {
        report_error(e.what());
        result.exit_code = kUsageExit;
        return result;
    }

    auto machine = std::make_unique<pc::Machine>(machine_config(options));
    pc::Machine& m = *machine;
    bool space_pressed = false;
    ProgressLine progress(options.frames);
    m.on_frame = [&](const pc::Frame& frame) {
        const uint64_t number = ++result.frames;
        if (outputs->png) outputs->png->write(frame, number);
        if (outputs->recorder) outputs->recorder->video(frame);
        progress.frame(number);
        const bool done = options.frames != 0 && number >= options.frames;
        if (!space_pressed && (done || stop_requested())) {
            // The frame loop's exit test sees it at the end of its pass.
            m.keyboard.receive(kSpaceMake);
            space_pressed = true;
        }
    };
    m.on_audio = [&](const int16_t* samples, size_t frames) {
        result.sound_frames += frames;
        if (outputs->wav) outputs->wav->write(samples, frames);
        if (outputs->recorder) outputs->recorder->audio(samples, frames);
    };

    const std::unique_ptr<OplCapture> dro = capture_for(options.dro_path, m);

    result.exit_code = run_program(m);
    if (!outputs->finish(options)) result.exit_code = kHostFailureExit;
    result.exit_code = save_capture(dro, m, result.exit_code);
    return result;
}

int run_headless(const Options& options) { return headless_run(options).exit_code; }

}  // namespace host
