// The one skeleton of a run, shared by every front end.
//
// A session builds the emulated PC the command line asks for, hands each
// scanned-out frame and each piece of sound first to the outputs (files) and
// then to the front end's Presenter, turns Ctrl-C, SIGTERM and --frames into
// the space bar, runs the program to its end and finishes the outputs. A
// front end is only its Presenter: what it shows and how it paces. Nothing
// here knows SDL, libpng or ffmpeg, so a front end without them (the
// browser page) runs in the same skeleton.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/cli/cli.h"
#include "host/outputs/output.h"
#include "host/session/key_queue.h"
#include "pc/machine.h"

namespace host {

// A failure of the host that ends the run with its own exit code (thrown from
// a machine callback, through the program, to run_program).
struct HostError : std::runtime_error {
    HostError(const std::string& message, int code) : std::runtime_error(message), exit_code(code) {}
    int exit_code;
};

// A run that cannot go on as asked, found only once it has started (no
// window, no terminal to draw in: the skip path needs neither). It ends with
// kUsageExit and, like a run refused before it starts, writes none of its
// outputs.
struct RunRefused : HostError {
    explicit RunRefused(const std::string& message) : HostError(message, kUsageExit) {}
};

// The machine a command line asks for.
pc::MachineConfig machine_config(const Options& options);

// Runs the program on `m` (its callbacks set by the caller) until it
// terminates and hands on the card's last sound; returns its exit code. Host failures are reported on stderr: a
// HostError gives its own code, anything else (an output that fails, a
// machine fault) kHostFailureExit. `refused`, when given, tells whether the
// run ended by RunRefused.
int run_program(pc::Machine& m, bool* refused = nullptr);

// Prints "retrace: <message>" as one line on stderr.
void report_error(const std::string& message);

// What a front end shows and how it paces.
class Presenter {
public:
    virtual ~Presenter() = default;
    // False when the machine must go without its sound card even though the
    // command line asks for one (no audio device).
    virtual bool sound_available() const { return true; }
    // Frame `number` (from 1): show it, or wait until it is due. May throw
    // HostError to end the run.
    virtual void show(const pc::Frame& frame, uint64_t number) = 0;
    // Sound the card made, in 16-bit stereo sample frames.
    virtual void play(const int16_t* /*samples*/, size_t /*frames*/) {}
    // True when play() makes the sound heard. A run whose presenter and
    // outputs all leave the sound alone has a card that makes no samples.
    // Heard as the frames are shown, each frame comes after the card's sound
    // up to it, made in place; otherwise (files only) the card's OPL thread
    // runs alongside the machine and may lag behind it.
    virtual bool plays_sound() const { return false; }
    // True when show() looks at the picture. A run whose presenter and
    // outputs all leave the pictures alone has a VGA that draws none.
    virtual bool shows_pictures() const { return false; }
    // The user's keys since the last frame.
    virtual void read_keys(KeyQueue&) {}
    // How a stop (signal or --frames) reaches the program: the space bar
    // held down until the program has seen it (KeyQueue::press_stop).
    virtual void stop(KeyQueue& keys) { keys.press_stop(); }
};

struct SessionResult {
    int exit_code = 0;
    uint64_t frames = 0;        // frames scanned out
    uint64_t sound_frames = 0;  // stereo sample frames the card produced
};

// One whole run. An output that cannot be opened is reported and gives
// kUsageExit; one that cannot be finished gives kHostFailureExit.
SessionResult run_session(const Options& options, Presenter& presenter, const OutputMaker& make_outputs = {});

}  // namespace host
