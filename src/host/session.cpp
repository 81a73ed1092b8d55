// The run every front end shares: machine, stop signals, outputs, the program.
#include "host/session.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "control/intro.h"
#include "host/stop_signal.h"
#include "platform/host/door.h"

namespace host {

namespace {

// Finishes every output, each failure reported; false if any failed.
bool finish_all(Outputs& outputs, const pc::Machine& m) {
    bool ok = true;
    for (const std::unique_ptr<Output>& output : outputs) {
        try {
            output->finish(m);
        } catch (const std::exception& e) {
            report_error(e.what());
            ok = false;
        }
    }
    return ok;
}

}  // namespace

void report_error(const std::string& message) { std::fprintf(stderr, "retrace: %s\n", message.c_str()); }

pc::MachineConfig machine_config(const Options& options) {
    pc::MachineConfig config;
    config.sound_card = options.sound;
    config.command_tail = options.command_tail;
    return config;
}

int run_program(pc::Machine& m, bool* refused) {
    door::Attachment attached(m);
    int code = kHostFailureExit;
    bool sound_wanted = true;  // not after an output has failed
    if (refused) *refused = false;
    try {
        program_entry();
    } catch (const pc::ProgramExit& e) {
        code = e.code;
    } catch (const RunRefused& e) {
        report_error(e.what());
        code = e.exit_code;
        if (refused) *refused = true;
    } catch (const HostError& e) {
        report_error(e.what());
        code = e.exit_code;
    } catch (const pc::MachineFault& e) {
        report_error(std::string("the emulated PC stopped: ") + e.what());
    } catch (const std::exception& e) {
        report_error(e.what());
        sound_wanted = false;
    }
    // The card's last sound, still on its way from the OPL thread.
    if (sound_wanted) {
        try {
            m.flush_audio();
        } catch (const std::exception& e) {
            report_error(e.what());
            code = kHostFailureExit;
        }
    }
    return code;
}

SessionResult run_session(const Options& options, Presenter& presenter, const OutputMaker& make_outputs) {
    SessionResult result;
    install_stop_signals();
    Outputs outputs;
    try {
        if (make_outputs) outputs = make_outputs(options);
    } catch (const std::exception& e) {
        report_error(e.what());
        result.exit_code = kUsageExit;
        return result;
    }

    Options run_options = options;
    run_options.sound = options.sound && presenter.sound_available();
    pc::MachineConfig config = machine_config(run_options);
    config.sound_heard = presenter.plays_sound() || std::any_of(outputs.begin(), outputs.end(), [](const auto& o) {
                             return o->takes_audio();
                         });
    // Heard live, the sound is wanted with each frame: an OPL thread could
    // only add its hand-over. A run that records lets it run alongside.
    const bool live_sound = presenter.plays_sound();
    config.opl_thread = !live_sound;
    config.pictures_seen = presenter.shows_pictures() ||
                           std::any_of(outputs.begin(), outputs.end(), [](const auto& o) { return o->takes_pictures(); });
    auto machine = std::make_unique<pc::Machine>(config);
    pc::Machine& m = *machine;
    KeyQueue keys;
    bool stopped = false;
    m.on_frame = [&](const pc::Frame& frame) {
        const uint64_t number = ++result.frames;
        if (live_sound) m.flush_audio();
        for (const std::unique_ptr<Output>& output : outputs) output->frame(frame, number);
        presenter.show(frame, number);
        presenter.read_keys(keys);
        const bool done = options.frames != 0 && number >= options.frames;
        if (!stopped && (done || stop_requested())) {
            // The frame loop's exit test sees it at the end of its pass.
            stopped = true;
            presenter.stop(keys);
        }
        keys.deliver([&](uint8_t code) { m.keyboard.receive(code); });
    };
    m.on_audio = [&](const int16_t* samples, size_t frames) {
        result.sound_frames += frames;
        for (const std::unique_ptr<Output>& output : outputs) output->audio(samples, frames);
        presenter.play(samples, frames);
    };
    for (const std::unique_ptr<Output>& output : outputs) output->attach(m);

    // One rule for every output: a run refused writes nothing (the outputs'
    // temporaries go with them), a run that went writes all of them.
    bool refused = false;
    result.exit_code = run_program(m, &refused);
    if (!refused && !finish_all(outputs, m)) result.exit_code = kHostFailureExit;
    return result;
}

}  // namespace host
