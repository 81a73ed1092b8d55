// The browser front end: the page's Presenter in the one run skeleton.
//
// The page starts a fresh module instance for every run, so the program's
// statically allocated state begins as it does after DOS loads the image, and
// calls web_run once. At every scanned-out frame the presenter hands the frame
// and its time to the page and calls web_frame_done: while the page wants more
// frames at once that returns straight away; otherwise it unwinds the whole
// stack (the frame loop is inside a poll of 3DAh) back to the browser and
// rewinds it when the page asks for the next frame (docs/decisions.md).
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/session/key_queue.h"
#include "host/session/session.h"
#include "pc/clock.h"
#include "pc/machine.h"

extern "C" {
// The page's side (web_imports.js).
void web_frame(double number, const uint8_t* pixels, const uint8_t* dac, double seconds);
void web_audio(const int16_t* samples, int frames);
void web_stdout(const char* text, int length);
void web_frame_done();
void web_exit(int code);
}

namespace {

struct PageKey {
    uint8_t make;
    bool extended;
    bool down;
};

class PagePresenter : public host::Presenter {
public:
    void show(const pc::Frame& frame, uint64_t number) override {
        // Frame n is due n frame periods after power-on (as for the window's
        // pacer); the page holds it against the sound's clock, where sample k
        // plays k / 49,716 s after power-on.
        const double seconds = double(number) * double(pc::kDotsPerFrame) / double(pc::kDotClockHz);
        web_frame(double(number), frame.pixels.data(), frame.dac.data(), seconds);
        web_frame_done();
    }
    void play(const int16_t* samples, size_t frames) override { web_audio(samples, int(frames)); }
    bool plays_sound() const override { return true; }
    bool shows_pictures() const override { return true; }
    void read_keys(host::KeyQueue& keys) override {
        for (const PageKey& k : keys_) keys.key(k.make, k.extended, k.down);
        keys_.clear();
    }

    void key(PageKey k) { keys_.push_back(k); }

private:
    std::vector<PageKey> keys_;
};

// What the program prints through DOS goes to the page's text, where DOS
// would leave it on the screen.
class PageText : public host::Output {
public:
    void attach(pc::Machine& m) override {
        m.dos.on_stdout = [](const char* text, size_t length) { web_stdout(text, int(length)); };
    }
};

host::Outputs page_outputs(const host::Options&) {
    host::Outputs outputs;
    outputs.push_back(std::make_unique<PageText>());
    return outputs;
}

PagePresenter* g_presenter = nullptr;

}  // namespace

extern "C" {

// One run of the program. `tail` is the raw command tail; `sound` says whether
// an AdLib card is present; `stop_after` > 0 presses the space bar after that
// frame, as `retrace --frames N` does (the page's test hook).
EMSCRIPTEN_KEEPALIVE void web_run(const char* tail, int sound, int stop_after) {
    host::Options options;
    options.command_tail = tail;
    options.sound = sound != 0;
    options.frames = stop_after > 0 ? uint64_t(stop_after) : 0;
    PagePresenter presenter;
    g_presenter = &presenter;
    const host::SessionResult result = host::run_session(options, presenter, page_outputs);
    g_presenter = nullptr;
    web_exit(result.exit_code);
}

// A key from the page, as a set-1 make code (`extended`: sent after E0h).
EMSCRIPTEN_KEEPALIVE void web_key(int make_code, int extended, int down) {
    if (g_presenter) g_presenter->key({uint8_t(make_code), extended != 0, down != 0});
}

}  // extern "C"
