// How many frames the intro takes to go once round, for the release's video:
//   intro_frames
// prints the number of the frame in which both texts have come back to their
// start: the scroll text read from its beginning again, and the text writer
// showing its first page again after the last (the same round as
// contact_frames takes). The run is headless and silent and draws no
// pictures, so it takes well under a second.
#include <cstdio>
#include <exception>

#include "effects/scroller.h"
#include "effects/text_writer.h"
#include "host/session/session.h"

namespace {

class RoundWatcher : public host::Presenter {
public:
    void show(const pc::Frame&, uint64_t number) override {
        if (!started_) {
            // Until the start-up presets have run, the state is only zeros.
            started_ = scroll_speed != 0;
        } else {
            if (!wrapped_ && scroll_position < last_position_) wrapped_ = true;
            // A page is on the screen when its wipe-in ends; after the text's
            // end code the writer starts again with page 1.
            if (!pages_done_ && last_writer_ == writer_state_code::wiping_in &&
                writer_state == writer_state_code::clearing && page_position == 0)
                pages_done_ = true;
            if (wrapped_ && pages_done_ && round_ == 0) round_ = number;
        }
        last_position_ = scroll_position;
        last_writer_ = writer_state;
    }
    void read_keys(host::KeyQueue& keys) override {
        if (round_ != 0 && !keys.stopping()) keys.press_stop();
    }
    uint64_t round() const { return round_; }

private:
    bool started_ = false, wrapped_ = false, pages_done_ = false;
    uint16_t last_position_ = 0;
    writer_state_code last_writer_{};
    uint64_t round_ = 0;
};

}  // namespace

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: intro_frames\n");
        return 2;
    }
    try {
        RoundWatcher watcher;
        host::Options options;
        options.front_end = host::FrontEnd::headless;
        options.sound = false;
        options.frames = 200'000;  // far past any round the texts can make
        const host::SessionResult r = host::run_session(options, watcher);
        if (r.exit_code != 0) return r.exit_code;
        if (watcher.round() == 0) {
            std::fprintf(stderr, "intro_frames: the texts did not come round in %llu frames\n",
                         static_cast<unsigned long long>(r.frames));
            return 1;
        }
        std::printf("%llu\n", static_cast<unsigned long long>(watcher.round()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "intro_frames: %s\n", e.what());
        return 1;
    }
    return 0;
}
