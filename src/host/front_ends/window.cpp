// The window front end: the frame as an SDL texture letterboxed at 4:3, keys,
// fullscreen, sound.
#include "host/front_ends/window.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <string>

#include "host/front_ends/frame_pacer.h"
#include "host/front_ends/key_queue.h"
#include "host/front_ends/sdl_keys.h"
#include "host/front_ends/sdl_sound.h"
#include "host/outputs/dac_colours.h"
#include "host/outputs/file_outputs.h"
#include "host/session.h"

namespace host {

namespace {

constexpr int kDefaultWidth = 960;  // 4:3, three times the 320 columns
constexpr int kDefaultHeight = 720;
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

std::string no_display_message(const std::string& why) {
    return "cannot open a window (" + why +
           "); without a display run headless, e.g. retrace --frames 700 --png DIR --wav FILE (see retrace --help)";
}

struct Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SdlSound sound;
    ~Sdl() {
        sound.close();
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// The largest 4:3 rectangle in the middle of the output.
SDL_Rect picture_rect(SDL_Renderer* renderer) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_Rect r{0, 0, w, h};
    if (w * kAspectHeight > h * kAspectWidth) {
        r.w = h * kAspectWidth / kAspectHeight;
        r.x = (w - r.w) / 2;
    } else {
        r.h = w * kAspectHeight / kAspectWidth;
        r.y = (h - r.h) / 2;
    }
    return r;
}

class WindowPresenter : public Presenter {
public:
    WindowPresenter(Sdl& sdl, std::string no_window) : sdl_(sdl), no_window_(std::move(no_window)) {}

    bool sound_available() const override { return sdl_.sound.is_open(); }  // no audio device: no sound card
    // A run that found no window writes nothing.
    bool keep_outputs() const override { return no_window_.empty(); }
    void play(const int16_t* samples, size_t frames) override { sdl_.sound.queue(samples, frames); }

    void show(const pc::Frame& frame, uint64_t number) override {
        if (!no_window_.empty()) throw HostError(no_display_message(no_window_), kUsageExit);
        if (number == 1) SDL_ShowWindow(sdl_.window);
        if (!pacer_.frame_due(number)) return;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(sdl_.texture, nullptr, &pixels, &pitch) == 0) {
            frame_to_argb32(frame, static_cast<uint8_t*>(pixels), size_t(pitch));
            SDL_UnlockTexture(sdl_.texture);
        }
        draw();
    }

    void draw() {
        SDL_SetRenderDrawColor(sdl_.renderer, 0, 0, 0, 255);
        SDL_RenderClear(sdl_.renderer);
        const SDL_Rect dst = picture_rect(sdl_.renderer);
        SDL_RenderCopy(sdl_.renderer, sdl_.texture, nullptr, &dst);
        SDL_RenderPresent(sdl_.renderer);
    }

    void read_keys(KeyQueue& keys) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
                keys.tap_space();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                key(e.key, keys);
                break;
            default:
                break;
            }
        }
    }

private:
    void key(const SDL_KeyboardEvent& k, KeyQueue& keys) {
        const SDL_Scancode s = k.keysym.scancode;
        const bool down = k.type == SDL_KEYDOWN;
        const bool toggle = s == SDL_SCANCODE_F11 || (s == SDL_SCANCODE_RETURN && (k.keysym.mod & KMOD_ALT));
        if (toggle || (!down && swallowed_[s])) {
            // The fullscreen keys stay with the host.
            swallowed_[s] = down;
            if (down && !k.repeat) toggle_fullscreen();
            return;
        }
        const Set1Key code = set1_key(s);
        if (code.make != 0) keys.key(code.make, code.extended, down);
    }

    void toggle_fullscreen() {
        const bool full = SDL_GetWindowFlags(sdl_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(sdl_.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    Sdl& sdl_;
    const std::string no_window_;
    FramePacer pacer_;
    std::array<bool, SDL_NUM_SCANCODES> swallowed_{};
};

// Sets up the window, hidden until the intro shows its first frame (the skip
// path never needs one). "" on success, else why no window can be shown.
std::string open_window(Sdl& sdl, const Options& options) {
    const bool driver_chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!driver_chosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError();
    const Uint32 flags =
        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    sdl.window = SDL_CreateWindow("retrace", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth,
                                  kDefaultHeight, flags);
    if (!sdl.window) return SDL_GetError();
    // No vsync: frames are paced to the VGA's 70.086 Hz, not to the display.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
    if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl.renderer) return SDL_GetError();
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    pc::Frame::kWidth, pc::Frame::kHeight);
    if (!sdl.texture) return SDL_GetError();
    SDL_SetTextureScaleMode(sdl.texture,
                            options.scaling == Scaling::smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return "";
}

}  // namespace

int run_window(const Options& options) {
    // Ctrl-C presses the space bar, as in a headless run.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Sdl sdl;
    std::string no_window = open_window(sdl, options);
    if (options.sound) sdl.sound.open();
    WindowPresenter presenter(sdl, std::move(no_window));
    return run_session(options, presenter, file_outputs).exit_code;
}

}  // namespace host
