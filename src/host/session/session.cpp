// The run every front end shares: machine, stop signals, outputs, the program.
#include "host/session/session.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "control/intro.h"
#include "host/session/stop_signal.h"
#include "host/standard_streams.h"
#include "platform/host/door.h"

namespace host {

namespace {

// The run's outputs, each on its own: one that fails (a full disk, a folder
// gone) is reported in one line naming its file, drops its unfinished file
// and is left out from then on, while the others go on to the end of the
// run and are complete.
class RunOutputs {
public:
    explicit RunOutputs(Outputs outputs) : outputs_(std::move(outputs)), failed_(outputs_.size(), false) {}

    const Outputs& all() const { return outputs_; }

    template <typename Use>
    void each(Use use) {
        for (size_t i = 0; i < outputs_.size(); ++i) {
            if (failed_[i]) continue;
            try {
                use(*outputs_[i]);
            } catch (const std::exception& e) {
                report_error(e.what());
                failed_[i] = true;
            }
        }
    }

    bool any_failed() const { return std::find(failed_.begin(), failed_.end(), true) != failed_.end(); }
    // True when there were outputs and none is left.
    bool all_failed() const {
        return !outputs_.empty() && std::find(failed_.begin(), failed_.end(), false) == failed_.end();
    }

private:
    Outputs outputs_;
    std::vector<bool> failed_;
};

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
    Outputs made;
    try {
        if (make_outputs) made = make_outputs(options);
    } catch (const std::exception& e) {
        report_error(e.what());
        result.exit_code = kUsageExit;
        return result;
    }
    RunOutputs outputs(std::move(made));

    Options run_options = options;
    run_options.sound = options.sound && presenter.sound_available();
    pc::MachineConfig config = machine_config(run_options);
    config.sound_heard = presenter.plays_sound() || std::any_of(outputs.all().begin(), outputs.all().end(),
                                                                [](const auto& o) { return o->takes_audio(); });
    // Heard live, the sound is wanted with each frame: an OPL thread could
    // only add its hand-over. A run that records lets it run alongside.
    const bool live_sound = presenter.plays_sound();
    config.opl_thread = !live_sound;
    config.pictures_seen = presenter.shows_pictures() || std::any_of(outputs.all().begin(), outputs.all().end(),
                                                                     [](const auto& o) { return o->takes_pictures(); });
    auto machine = std::make_unique<pc::Machine>(config);
    pc::Machine& m = *machine;
    KeyQueue keys;
    bool stopped = false;
    m.on_frame = [&](const pc::Frame& frame) {
        const uint64_t number = ++result.frames;
        if (live_sound) m.flush_audio();
        outputs.each([&](Output& o) { o.frame(frame, number); });
        presenter.show(frame, number);
        presenter.read_keys(keys);
        // A run that only wrote files has nothing left to do once all failed.
        const bool pointless = outputs.all_failed() && !presenter.shows_pictures();
        const bool done = (options.frames != 0 && number >= options.frames) || pointless;
        if (!stopped && (done || stop_requested())) {
            // The frame loop's exit test sees it at the end of its pass.
            stopped = true;
            presenter.stop(keys);
        }
        keys.deliver([&](uint8_t code) { m.keyboard.receive(code); });
    };
    m.on_audio = [&](const int16_t* samples, size_t frames) {
        result.sound_frames += frames;
        outputs.each([&](Output& o) { o.audio(samples, frames); });
        presenter.play(samples, frames);
    };
    m.dos.on_stdout = write_standard_output;  // an output may take the text elsewhere (the page)
    for (const std::unique_ptr<Output>& output : outputs.all()) output->attach(m);

    // One rule for every output: a run refused writes nothing (the outputs'
    // temporaries go with them), a run that went writes all of them.
    bool refused = false;
    result.exit_code = run_program(m, &refused);
    if (!refused) outputs.each([&](Output& o) { o.finish(m); });
    if (!refused && outputs.any_failed()) result.exit_code = kHostFailureExit;
    return result;
}

}  // namespace host
