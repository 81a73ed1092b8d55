// The terminal front end: the picture in colour half blocks (24-bit where
// the terminal says it has them, else xterm's 256 colours), each cell's two
// halves in the dominant colours of the pixels under it, sent as changes only
// and within a budget of bytes.
#include "host/front_ends/terminal.h"

#include <SDL.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/front_ends/frame_pacer.h"
#include "host/front_ends/sdl_sound.h"
#include "host/front_ends/terminal_cells.h"
#include "host/outputs/dac_colours.h"
#include "host/outputs/file_outputs.h"
#include "host/session/key_queue.h"
#include "host/session/last_resort.h"
#include "host/session/session.h"
#include "host/session/stop_signal.h"

namespace host {

namespace {

// A character cell is about twice as tall as wide, so with two pixels in a
// cell a W x H-cell picture is W x 2H square pixels: 4:3 when H = 3W / 8.
constexpr int kCellsHigh = 3;
constexpr int kCellsWide = 8;

constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[2J";  // alternate screen, no cursor
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Writes all of `data` to the terminal; false when the terminal has gone
// (EIO after a hang-up, EPIPE, ENXIO) or fails otherwise. Async-signal-safe.
bool write_all(const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

class TerminalScreen {
public:
    TerminalScreen() : depth_(colour_depth(std::getenv("COLORTERM"))), screen_(depth_) {}
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;
    ~TerminalScreen() {
        if (!entered_) return;
        last_resort::release(restore_slot_);
        remove_job_control();
        give_back(this);
    }

    // Takes the terminal over; `note` (if any) is printed first, so it stays
    // on the terminal's own screen, to be read when the intro has ended.
    void enter(const std::string& note) {
        if (entered_) return;
        if (!::isatty(STDOUT_FILENO)) throw RunRefused("--terminal needs a terminal on standard output");
        const char* term = std::getenv("TERM");
        if (term && std::strcmp(term, "dumb") == 0)
            throw RunRefused(
                "--terminal needs a terminal that moves its cursor and shows colours; TERM=dumb has "
                "neither (run it in a terminal emulator, or headless: see retrace --help)");
        if (!note.empty()) report_error(note);
        take_over();
        entered_ = true;
        // A second Ctrl-C, a crash, Ctrl-Z: the terminal is given back first.
        restore_slot_ = last_resort::save(&TerminalScreen::give_back, this);
        install_job_control(&TerminalScreen::give_back, this);
    }

    // After fg: the terminal taken again and the whole picture redrawn.
    void take_again() {
        take_over();
        cols_ = rows_ = 0;
    }

    // False once the terminal has gone away.
    bool present() const { return !lost_; }

    // Draws the frame; returns the bytes it took.
    size_t draw(const pc::Frame& frame) {
        layout();
        const std::array<uint8_t, 768> rgb = widened_palette(frame.dac);
        for (int i = 0; i < 256; ++i)
            colours_[size_t(i)] =
                uint32_t(rgb[size_t(i) * 3]) << 16 | uint32_t(rgb[size_t(i) * 3 + 1]) << 8 | rgb[size_t(i) * 3 + 2];
        for (int r = 0; r < height_; ++r)
            for (int c = 0; c < width_; ++c) {
                pixels_under(frame, c, 2 * r, upper_);
                pixels_under(frame, c, 2 * r + 1, lower_);
                CellColours cell = cell_colours(upper_, lower_);
                if (depth_ == ColourDepth::palette_256) {
                    // Compared as the terminal will show them, so a change
                    // it cannot show is not sent.
                    cell.top = palette_colour(palette_index(cell.top));
                    cell.bottom = palette_colour(palette_index(cell.bottom));
                }
                cells_[size_t(r) * size_t(width_) + size_t(c)] = cell;
            }
        out_.clear();
        screen_.update(cells_, out_);
        send(out_);
        return out_.size();
    }

    // Keys typed since the last frame: q and the space bar end the intro.
    void read_keys(KeyQueue& keys) {
        if (!raw_) return;
        // Only what is there: after a stop the terminal may be back in line
        // mode (the shell's) for a moment, where a read would wait for Enter.
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
        char buf[64];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i)
            if (buf[i] == ' ' || buf[i] == 'q' || buf[i] == 'Q') keys.press_stop();
    }

private:
    // Raw keys (when standard input is a terminal) and the alternate screen.
    void take_over() {
        raw_ = false;
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios raw = saved_;
            raw.c_lflag &= tcflag_t(~(ICANON | ECHO));  // keys one by one; Ctrl-C still signals
            raw.c_cc[VMIN] = 0;
            raw.c_cc[VTIME] = 0;
            raw_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
        }
        send(kEnterScreen);
        shown_ = true;
    }

    // The terminal as it was: main screen, cursor, modes. In a signal
    // handler too, so only write and tcsetattr.
    static void give_back(const void* self) {
        auto& t = *static_cast<TerminalScreen*>(const_cast<void*>(self));
        if (t.shown_ && !t.lost_) write_all(kLeaveScreen, sizeof kLeaveScreen - 1);
        t.shown_ = false;
        if (t.raw_) ::tcsetattr(STDIN_FILENO, TCSANOW, &t.saved_);
    }

    void send(const std::string& bytes) {
        if (!lost_ && !bytes.empty() && !write_all(bytes.data(), bytes.size())) lost_ = true;
    }

    // Fits the picture to the terminal's present size; a new size redraws.
    void layout() {
        winsize ws{};
        int cols = 80, rows = 24;
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            cols = ws.ws_col;
            rows = ws.ws_row;
        }
        if (cols == cols_ && rows == rows_) return;
        cols_ = cols;
        rows_ = rows;
        width_ = std::min(cols, rows * kCellsWide / kCellsHigh);
        height_ = std::max(1, width_ * kCellsHigh / kCellsWide);
        width_ = std::max(1, width_);
        left_ = (cols - width_) / 2;
        top_ = std::max(0, (rows - height_) / 2);
        cells_.assign(size_t(width_) * size_t(height_), CellColours{});
        screen_.reset(left_, top_, width_, height_);
        send("\x1b[0m\x1b[2J");
    }

    // The colours of the frame's pixels under picture pixel (x, y).
    void pixels_under(const pc::Frame& frame, int x, int y, std::vector<uint32_t>& out) const {
        const int x0 = x * pc::Frame::kWidth / width_, x1 = std::max(x0 + 1, (x + 1) * pc::Frame::kWidth / width_);
        const int y0 = y * pc::Frame::kHeight / (2 * height_),
                  y1 = std::max(y0 + 1, (y + 1) * pc::Frame::kHeight / (2 * height_));
        out.clear();
        for (int sy = y0; sy < y1; ++sy) {
            const uint8_t* row = frame.pixels.data() + size_t(sy) * pc::Frame::kWidth;
            for (int sx = x0; sx < x1; ++sx) out.push_back(colours_[row[sx]]);
        }
    }

    const ColourDepth depth_;
    bool entered_ = false;
    volatile bool shown_ = false;  // the alternate screen is on
    volatile bool raw_ = false;
    volatile bool lost_ = false;
    int restore_slot_ = -1;
    termios saved_{};
    int cols_ = 0, rows_ = 0;
    int width_ = 1, height_ = 1, left_ = 0, top_ = 0;
    std::vector<CellColours> cells_;       // this frame's
    CellScreen screen_;                    // what the terminal shows
    std::array<uint32_t, 256> colours_{};  // this frame's DAC as 0xRRGGBB
    std::vector<uint32_t> upper_, lower_;  // the pixels under a cell's halves
    std::string out_;
};

struct SdlAudioOnly {
    SdlSound sound;
    ~SdlAudioOnly() {
        sound.close();
        SDL_Quit();
    }
};

class TerminalPresenter : public SdlSoundPresenter {
public:
    TerminalPresenter(SdlSound& sound, std::string sound_note)
        : SdlSoundPresenter(sound), sound_note_(std::move(sound_note)) {}

    void show(const pc::Frame& frame, uint64_t number) override {
        screen_.enter(sound_note_);  // only now: the skip path prints to a plain terminal
        if (take_continued()) screen_.take_again();
        budget_.frame_passed();
        if (pacer_.frame_due(number) && budget_.may_draw()) budget_.spent(screen_.draw(frame));
    }
    // A terminal that has gone ends the run through the program's shutdown.
    void read_keys(KeyQueue& keys) override {
        if (!screen_.present()) {
            keys.press_stop();
            return;
        }
        screen_.read_keys(keys);
    }
    // True when the terminal went away during the run (or hung up).
    bool terminal_lost() const { return !screen_.present() || stop_signal() == SIGHUP; }

private:
    const std::string sound_note_;  // why the intro runs silent, if it does
    TerminalScreen screen_;
    FramePacer pacer_;
    OutputBudget budget_;
};

}  // namespace

int run_terminal(const Options& options) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SdlAudioOnly audio;
    std::string sound_note;
    if (options.sound) {
        const std::string no_sound = audio.sound.open();
        if (!no_sound.empty()) sound_note = silent_run_note(no_sound);
    }
    TerminalPresenter presenter(audio.sound, std::move(sound_note));
    const int code = run_session(options, presenter, file_outputs).exit_code;
    if (!presenter.terminal_lost()) return code;
    report_error("the terminal went away; the intro was ended and its outputs were saved");
    return kHostFailureExit;
}

}  // namespace host
