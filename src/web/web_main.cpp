// The browser front end: the program on the emulated PC, driven by the page.
//
// The page starts a fresh module instance for every run, so the program's
// statically allocated state begins as it does after DOS loads the image, and
// calls web_run once. At every scanned-out frame the machine hands the frame
// and the sound made since the last one to the page, feeds the keys that came
// in, and calls web_frame_done: while the page wants more frames at once that
// returns straight away; otherwise it unwinds the whole stack (the frame loop
// is inside a poll of 3DAh) back to the browser and rewinds it when the page
// asks for the next frame (see docs/decisions.md).
#include <emscripten.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "control/intro.h"
#include "key_queue.h"
#include "pc/door.h"
#include "pc/machine.h"

extern "C" {
// The page's side (web_imports.js).
void web_frame(double number, const uint8_t* pixels, const uint8_t* dac, double seconds);
void web_audio(const int16_t* samples, int frames);
void web_stdout(const char* text, int length);
void web_frame_done();
void web_exit(int code);
void web_fault(const char* message);
}

namespace {

host::KeyQueue* g_keys = nullptr;

}  // namespace

extern "C" {

// One run of the program. `tail` is the raw command tail; `sound` says whether
// an AdLib card is present; `stop_after` > 0 presses the space bar after that
// frame, as the headless recorder's --frames does (the page's test hook).
EMSCRIPTEN_KEEPALIVE void web_run(const char* tail, int sound, int stop_after) {
    pc::MachineConfig config;
    config.sound_card = sound != 0;
    config.command_tail = tail;
    auto machine = std::make_unique<pc::Machine>(config);
    pc::Machine& m = *machine;
    host::KeyQueue keys;
    g_keys = &keys;
    bool space_pressed = false;
    m.on_frame = [&](const pc::Frame& frame) {
        web_frame(double(frame.number), frame.pixels.data(), frame.dac.data(),
                  double(m.now()) / double(pc::kDotClockHz));
        if (stop_after > 0 && frame.number >= uint64_t(stop_after) && !space_pressed) {
            // The frame loop's exit test sees it at the end of its pass.
            m.keyboard.receive(host::kSpaceMake);
            space_pressed = true;
        }
        keys.deliver([&](uint8_t code) { m.keyboard.receive(code); });
        web_frame_done();
    };
    m.on_audio = [](const int16_t* samples, size_t frames) { web_audio(samples, int(frames)); };
    m.on_stdout = [](const char* text, size_t length) { web_stdout(text, int(length)); };

    pc::attach_door(&m);
    try {
        program_entry();
    } catch (const pc::ProgramExit& e) {
        g_keys = nullptr;
        web_exit(e.code);
        return;
    } catch (const std::exception& e) {
        g_keys = nullptr;
        web_fault(e.what());
        return;
    }
}

// A key from the page, as a set-1 make code (`extended`: sent after E0h).
EMSCRIPTEN_KEEPALIVE void web_key(int make_code, int extended, int down) {
    if (g_keys) g_keys->key(uint8_t(make_code), extended != 0, down != 0);
}

}  // extern "C"
