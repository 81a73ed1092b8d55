// Picks the frames of a headless run that show the intro's assets at work and
// writes them as indexed PNGs, for tools/make_contact_sheets.sh:
//   contact_frames [--frames N] DIR
// The run is silent and goes once through the scroll text. The frames are
// chosen by watching the program's own state as each frame is scanned out:
//   pages     each page of the text writer once, just after its wipe-in
//   stops     each stop of the scroller, halfway through
//   fades     each change of the scroller's colour set: when the code is
//             read, halfway, and when the colours have reached the set (or
//             the next code cut the fade short)
//   reversal  each change of direction: a second before, at the turn, and
//             2, 4 and 6 seconds after
// DIR/frames.txt lists them, one a line: SHEET FRAME LABEL (the label may
// hold blanks); the PNGs are DIR/frame-NNNNNN.png, numbered as --png does.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "display/palette.h"
#include "effects/scroller.h"
#include "effects/text_writer.h"
#include "host/outputs/png_writer.h"
#include "host/session/session.h"

namespace {

const char* const kColourNames[] = {"purple", "red", "cyan", "blue", "grey", "none"};

struct Pick {
    std::string sheet;
    std::string label;
};

class Picker : public host::Presenter {
public:
    explicit Picker(const std::string& dir) : dir_(dir), png_(dir) {}

    void show(const pc::Frame& frame, uint64_t number) override {
        recent_.push_back(frame);
        if (recent_.size() > kRecentFrames) recent_.pop_front();
        observe(number);
        // Frames wanted from the past (they are still among the recent ones)
        // and this one.
        for (auto it = wanted_.begin(); it != wanted_.end() && it->first <= number;) {
            const uint64_t back = number - it->first;
            if (back >= recent_.size()) throw std::runtime_error("frame " + std::to_string(it->first) + " is gone");
            png_.write(recent_[recent_.size() - 1 - back], it->first);
            list_ << it->second.sheet << ' ' << it->first << ' ' << it->second.label << '\n';
            it = wanted_.erase(it);
        }
    }

    // The frames are written as pictures, so the VGA must draw them.
    bool shows_pictures() const override { return true; }

    bool done() const { return wrapped_ && pages_done_ && wanted_.empty(); }

    // Once every frame is picked the run has no more to give: the space bar.
    void read_keys(host::KeyQueue& keys) override {
        if (done() && !keys.stopping()) keys.press_stop();
    }

private:
    void want(uint64_t frame, const std::string& sheet, const std::string& label) {
        wanted_.emplace(frame, Pick{sheet, label});
    }

    void observe(uint64_t n) {
        if (!started_) {
            // Until the start-up presets have run, the state is only zeros.
            started_ = scroll_speed != 0;
            remember();
            return;
        }
        if (!pages_done_ && last_writer_ == writer_state_code::wiping_in &&
            writer_state == writer_state_code::clearing) {
            ++page_;
            want(n, "pages", "page " + std::to_string(page_));
            // After the text's end code the writer starts again with page 1.
            if (page_position == 0) pages_done_ = true;
        }
        if (!wrapped_) {
            if (last_speed_ != 0 && scroll_speed == 0)
                want(n + kScrollStopFrames / 2, "stops", "stop " + std::to_string(++stops_));
            if (fade_.set >= 0 && fade_reached()) end_fade(n, "complete");
            if (scroller_colour_set != last_set_) {
                if (fade_.set >= 0) end_fade(n - 1, "cut short by the next code");
                fade_ = {int(scroller_colour_set), n};
            }
            if (last_direction_ != scroll_direction) {
                const std::string way = scroll_direction == scroll_direction_code::toward_left ? "left" : "right";
                want(n - 70, "reversal", "toward the " + way + ": 1 s before the turn");
                want(n, "reversal", "toward the " + way + ": the turn");
                for (int s : {2, 4, 6})
                    want(n + uint64_t(70 * s), "reversal", "toward the " + way + ": " + std::to_string(s) + " s after");
            }
            if (scroll_position < last_position_) wrapped_ = true;
        }
        remember();
    }

    // The fade under way: the colour set it goes to and the frame in which
    // its code was read.
    struct Fade {
        int set = -1;
        uint64_t read = 0;
    };

    bool fade_reached() const {
        if (unsigned(fade_.set) >= kScrollerColourSetCount) return false;
        const uint8_t* target = ScrollerColourSets + fade_.set * int(sizeof scroller_colours);
        return std::equal(scroller_colours, scroller_colours + sizeof scroller_colours, target);
    }

    void end_fade(uint64_t n, const std::string& how) {
        const std::string name = "to " + std::string(unsigned(fade_.set) < 6 ? kColourNames[fade_.set] : "?");
        want(fade_.read, "fades", name + ": code read");
        want((fade_.read + n) / 2, "fades", name + ": halfway");
        want(n, "fades", name + ": " + how);
        fade_.set = -1;
    }

    void remember() {
        last_writer_ = writer_state;
        last_speed_ = scroll_speed;
        last_set_ = scroller_colour_set;
        last_direction_ = scroll_direction;
        last_position_ = scroll_position;
    }

    std::string dir_;
    host::PngSequenceWriter png_;
    std::ofstream list_{dir_ + "/frames.txt"};
    std::multimap<uint64_t, Pick> wanted_;
    Fade fade_;
    // Enough for the slowest fade (52 steps of 4 frames) to look back on.
    static constexpr size_t kRecentFrames = 300;
    std::deque<pc::Frame> recent_;
    bool started_ = false, wrapped_ = false, pages_done_ = false;
    int page_ = 0, stops_ = 0;
    writer_state_code last_writer_{};
    scroll_direction_code last_direction_{};
    uint8_t last_speed_ = 0;
    int16_t last_set_ = 0;
    uint16_t last_position_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // contact_frames [--frames N] DIR: with N, the run ends after frame N and
    // writes the frames picked so far (a quick look, or a test).
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf(
            "usage: contact_frames [--frames N] DIR\n"
            "Runs the intro headless and silent once through its texts and writes the frames\n"
            "worth a contact sheet to DIR as indexed PNGs, listed in DIR/frames.txt\n"
            "(SHEET FRAME LABEL a line). --frames N ends the run after frame N and writes\n"
            "the frames picked by then.\n");
        return 0;
    }
    uint64_t limit = 0;
    int arg = 1;
    if (argc == 4 && std::string(argv[1]) == "--frames") {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(argv[2], &end, 10);
        if (*argv[2] < '0' || *argv[2] > '9' || *end != 0 || n == 0 || n > 1'000'000) {
            std::fprintf(stderr, "contact_frames: --frames wants a number of frames from 1 to 1000000\n");
            return 2;
        }
        limit = n;
        arg = 3;
    }
    if (argc != arg + 1 || argv[arg][0] == '-') {
        std::fprintf(stderr, "usage: contact_frames [--frames N] DIR\n");
        return 2;
    }
    const std::string dir = argv[arg];
    try {
        std::filesystem::create_directories(dir);
        Picker picker(dir);
        // A headless, silent run, long enough for one pass of the scroll text
        // and of the pages with room to spare; the frames that count are
        // picked as they come.
        host::Options options;
        options.front_end = host::FrontEnd::headless;
        options.sound = false;
        options.frames = limit ? limit : 60'000;
        const host::SessionResult r = host::run_session(options, picker);
        if (r.exit_code != 0) return r.exit_code;
        if (!limit && !picker.done()) {
            std::fprintf(stderr, "contact_frames: the run ended before the texts came round\n");
            return 1;
        }
        std::fprintf(stderr, "contact_frames: %llu frames run\n", static_cast<unsigned long long>(r.frames));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "contact_frames: %s\n", e.what());
        return 1;
    }
    return 0;
}
