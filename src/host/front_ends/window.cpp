// The window front end: the frame scaled to 4:3 (by a GPU's renderer, or by
// our own scaler into the window's pixels), the host's own keys (pause,
// step, screenshot, volume, fullscreen), sound.
#include "host/front_ends/window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/front_ends/frame_pacer.h"
#include "host/front_ends/quiet_stderr.h"
#include "host/front_ends/sdl_keys.h"
#include "host/front_ends/sdl_sound.h"
#include "host/front_ends/window_display.h"
#include "host/front_ends/window_keys.h"
#include "host/front_ends/window_picture.h"
#include "host/outputs/file_outputs.h"
#include "host/outputs/png_writer.h"
#include "host/session/key_queue.h"
#include "host/session/session.h"
#include "host/session/stop_signal.h"

namespace host {

namespace {

constexpr int kDefaultWidth = 960;  // 4:3, three times the 320 columns
constexpr int kDefaultHeight = 720;
constexpr int kVolumeStep = 10;  // per cent
constexpr auto kTitleNoticeTime = std::chrono::milliseconds(1500);
constexpr auto kScreenshotNoticeTime = std::chrono::seconds(4);  // long enough to read a path
constexpr int kPausedPollMs = 50;                                // how often a paused run looks at signals
constexpr char kTitle[] = "retrace";

std::string no_display_message(const std::string& why) {
    return "cannot open a window: " + why +
           "; without a display run headless, e.g. retrace --frames 700 --png DIR --wav FILE, or use --terminal "
           "(see retrace --help)";
}

// The display the environment names, when it could not be opened: the
// user sees which one was tried ("DISPLAY=:99 could not be opened: ...").
std::string on_named_display(const std::string& why) {
    std::string named;
    for (const char* var : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(var);
        if (value && *value) named += (named.empty() ? "" : " or ") + std::string(var) + "=" + value;
    }
    return named.empty() ? why : named + " could not be opened: " + why;
}

struct Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<WindowPicture> picture;
    SdlSound sound;
    ~Sdl() {
        sound.close();
        // A display that has gone takes no more calls: the process ends
        // soon and takes the rest with it.
        if (display_lost()) {
            (void)picture.release();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        picture.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// The first free retrace-NNNN.png in the current folder.
std::string screenshot_name() {
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "retrace-%04d.png", n);
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) return name;
    }
    return "";
}

std::string open_window(Sdl& sdl, const Options& options);

class WindowPresenter : public SdlSoundPresenter {
public:
    WindowPresenter(Sdl& sdl, const Options& options, std::string no_window, std::string sound_note)
        : SdlSoundPresenter(sdl.sound),
          sdl_(sdl),
          options_(options),
          no_window_(std::move(no_window)),
          sound_note_(std::move(sound_note)),
          volume_(options.volume) {
        apply_level();
    }

    bool lost() const { return lost_; }

    void show(const pc::Frame& frame, uint64_t number) override {
        if (!sdl_.window) open();
        current_ = &frame;
        frames_ = number;
        if (display_lost()) return;
        if (!pacer_.frame_due(number)) return;
        sdl_.picture->upload(frame);
        redraw();
        shown_ = frame.number;
    }

    // What the user did since the last frame; while paused the machine waits
    // here, between two frames.
    void read_keys(KeyQueue& keys) override {
        keys_ = &keys;
        if (!sdl_.window) return;
        if (!display_lost()) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) handle(e);
            if (title_until_ && std::chrono::steady_clock::now() > *title_until_) {
                title_until_.reset();
                show_title();
            }
            if (pause_next_) {
                pause_next_ = false;
                paused_ = true;
                show_title();
            }
            while (paused_ && !stopped_ && !display_lost()) wait_paused();
        }
        if (display_lost()) lose_display();
    }

    void stop(KeyQueue& keys) override {
        if (stopped_) return;
        stopped_ = true;
        keys.press_stop();
    }

private:
    // The window is made when the intro shows its first frame: a run that
    // never scans one out (the skip path, /ni) starts neither SDL's video
    // nor OpenGL and needs no display.
    void open() {
        const std::string why = no_window_.empty() ? open_window(sdl_, options_) : no_window_;
        if (!why.empty()) throw RunRefused(no_display_message(why));
        // Said only now: a run that gets no window says only that.
        if (!sound_note_.empty()) report_error(sound_note_);
        SDL_ShowWindow(sdl_.window);
    }

    void redraw() { sdl_.picture->present(); }

    void wait_paused() {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, kPausedPollMs)) {
            handle(e);
            while (SDL_PollEvent(&e)) handle(e);
        }
        // A signal ends the pause; the session presses the space bar.
        if (stop_requested()) resume();
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            if (paused_) resume();
            stop(*keys_);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: key(e.key); break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            sdl_.picture->invalidate();
            if (paused_) redraw();
            break;
        case SDL_WINDOWEVENT:
            // The next frame draws the whole picture again; paused, it is
            // drawn at once.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                sdl_.picture->invalidate();
                if (paused_) redraw();
            }
            break;
        default: break;
        }
    }

    void key(const SDL_KeyboardEvent& k) {
        const SDL_Scancode s = k.keysym.scancode;
        const bool down = k.type == SDL_KEYDOWN;
        if (!down && swallowed_[s]) {
            swallowed_[s] = false;
            return;
        }
        const HostKey action = down ? host_key(k.keysym.sym, k.keysym.mod) : HostKey::none;
        if (action != HostKey::none) {
            // Both the press and the release stay with the host.
            swallowed_[s] = true;
            if (!k.repeat || action == HostKey::step || action == HostKey::volume_down || action == HostKey::volume_up)
                act(action);
            return;
        }
        const Set1Key code = set1_key(s);
        if (code.make != 0) keys_->key(code.make, code.extended, down);
    }

    void act(HostKey action) {
        switch (action) {
        case HostKey::pause:
            if (paused_ || pause_next_) {
                resume();
            } else {
                // The machine stops here, between two frames; the sound
                // fades out and keeps what it has not played.
                paused_ = true;
                sdl_.sound.hold(true);
                show_title();
            }
            break;
        case HostKey::step:
            if (paused_) {
                // One frame, silent, then paused again. What the sound held
                // no longer leads into what comes next.
                sdl_.sound.discard();
                paused_ = false;
                pause_next_ = true;
                pacer_.restart(frames_);
            }
            break;
        case HostKey::screenshot: screenshot(); break;
        case HostKey::volume_down:
        case HostKey::volume_up:
            volume_ = std::clamp(volume_ + (action == HostKey::volume_up ? kVolumeStep : -kVolumeStep), 0, 100);
            muted_ = false;
            level_changed();
            break;
        case HostKey::mute:
            muted_ = !muted_;
            level_changed();
            break;
        case HostKey::fullscreen: toggle_fullscreen(); break;
        case HostKey::none: break;
        }
    }

    void resume() {
        paused_ = false;
        pause_next_ = false;
        // The sound goes on from where it stopped, and the frame timing is
        // taken up from here, so nothing races to catch up.
        sdl_.sound.hold(false);
        pacer_.restart(frames_);
        show_title();
    }

    void level_changed() {
        apply_level();
        notice(muted_ ? "muted" : "volume " + std::to_string(volume_) + "%", kTitleNoticeTime);
    }

    // A few words in the title for a while.
    void notice(std::string words, std::chrono::steady_clock::duration how_long) {
        notice_ = std::move(words);
        title_until_ = std::chrono::steady_clock::now() + how_long;
        show_title();
    }

    void apply_level() { sdl_.sound.set_level(muted_ ? 0.0 : volume_ / 100.0); }

    void show_title() {
        std::string title = kTitle;
        if (paused_) title += " - paused (P resumes, . steps)";
        if (title_until_) title += " - " + notice_;
        SDL_SetWindowTitle(sdl_.window, title.c_str());
    }

    // The frame on screen is the last one drawn. A late frame that was not
    // drawn is not the one the user saw, so the newest frame is drawn first
    // and then saved: picture and file agree.
    void screenshot() {
        const std::string name = screenshot_name();
        try {
            if (name.empty()) throw std::runtime_error("no free retrace-NNNN.png name in the current folder");
            if (shown_ != current_->number) {
                sdl_.picture->upload(*current_);
                redraw();
                shown_ = current_->number;
            }
            write_screenshot_png(name, *current_);
            std::error_code ec;
            const auto where = std::filesystem::absolute(name, ec);
            const std::string path = ec ? name : where.string();
            std::fprintf(stderr, "retrace: screenshot of frame %llu saved as %s\n",
                         static_cast<unsigned long long>(current_->number), path.c_str());
            notice("screenshot saved as " + path, kScreenshotNoticeTime);
        } catch (const std::exception& e) {
            report_error(std::string("screenshot not saved: ") + e.what());
        }
    }

    void toggle_fullscreen() {
        const bool full = SDL_GetWindowFlags(sdl_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(sdl_.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);  // no cursor over a fullscreen picture
    }

    // The display went away: say so once, and end the intro through its
    // shutdown without showing anything more.
    void lose_display() {
        if (lost_) return;
        lost_ = true;
        paused_ = false;
        report_error("the display was lost; the intro was ended and its captures saved");
        stop(*keys_);
    }

    Sdl& sdl_;
    const Options& options_;
    const std::string no_window_;   // why no window can be made, known before the run
    const std::string sound_note_;  // why the intro runs silent, if it does
    FramePacer pacer_;
    KeyQueue* keys_ = nullptr;            // this frame's, while read_keys runs
    const pc::Frame* current_ = nullptr;  // the newest frame scanned out
    uint64_t frames_ = 0;
    uint64_t shown_ = 0;  // the number of the frame on screen
    int volume_;
    bool muted_ = false;
    bool paused_ = false;
    bool pause_next_ = false;
    bool stopped_ = false;
    bool lost_ = false;
    std::optional<std::chrono::steady_clock::time_point> title_until_;  // while notice_ is in the title
    std::string notice_;
    std::array<bool, SDL_NUM_SCANCODES> swallowed_{};
};

// "" when the environment names a display to try, else why there is none
// (found without starting SDL's video).
std::string display_named() {
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return "";
}

// Sets up the window, hidden until shown. "" on success, else why no window
// can be shown.
std::string open_window(Sdl& sdl, const Options& options) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    {
        const QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return on_named_display(SDL_GetError());
    }
    const std::string invisible = refuse_invisible_driver(SDL_GetCurrentVideoDriver(), asked);
    if (!invisible.empty()) return on_named_display(invisible);
    const Uint32 flags =
        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    sdl.window =
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth, kDefaultHeight, flags);
    if (!sdl.window) return SDL_GetError();
    watch_display(sdl.window);
    if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    // Frames are paced to the VGA's 70.086 Hz; --vsync adds the wait for
    // the display's refresh on top.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, options.vsync ? "1" : "0");
    // SDL's software renderer draws into the window's surface; on X11 SDL
    // would hand that surface to OpenGL as one more texture each frame
    // (with a software OpenGL, a second scaling pass on a dozen threads).
    // Shared memory to the X server is the cheaper way there.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_TARGETTEXTURE | vsync);
    if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl.renderer) return SDL_GetError();
    if (renders_on_cpu(sdl.renderer) && !options.vsync) {
        // SDL's software renderer would scale the whole window every frame;
        // our scaler draws only what changed, into the window's own pixels.
        // (A window surface has no wait for the refresh: --vsync keeps the
        // renderer, which has.)
        SDL_DestroyRenderer(sdl.renderer);
        sdl.renderer = nullptr;
        sdl.picture = surface_picture(sdl.window, options.scaling);
        return "";
    }
    try {
        sdl.picture = renderer_picture(sdl.renderer, options.scaling);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

int run_window(const Options& options) {
    // Ctrl-C presses the space bar, as in a headless run.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Sdl sdl;
    // Whether the machine has a sound card is settled before it starts, so
    // the sound is opened now; the window only at the first frame.
    std::string no_window = display_named();
    std::string sound_note;
    if (options.sound && no_window.empty()) {
        const std::string no_sound = sdl.sound.open();
        if (!no_sound.empty()) sound_note = silent_run_note(no_sound);
    }
    WindowPresenter presenter(sdl, options, std::move(no_window), std::move(sound_note));
    int code = run_session(options, presenter, file_outputs).exit_code;
    if (presenter.lost() && code == 0) code = kHostFailureExit;
    return code;
}

}  // namespace host
