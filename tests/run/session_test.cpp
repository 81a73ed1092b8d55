// The skeleton every front end runs in: what a Presenter hears, and when.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/session/session.h"
#include "pc/clock.h"

namespace {

// Shows nothing; notes how much sound it had been given when each frame came.
class Listener : public host::Presenter {
public:
    explicit Listener(bool live) : live_(live) {}
    bool plays_sound() const override { return live_; }
    void show(const pc::Frame&, uint64_t number) override { heard_at_frame.push_back({number, heard}); }
    void play(const int16_t*, size_t frames) override { heard += frames; }

    struct Moment {
        uint64_t frame;
        uint64_t heard;
    };
    std::vector<Moment> heard_at_frame;
    uint64_t heard = 0;

private:
    bool live_;
};

// Keeps the sound, as a WAV file would (so a run without a live presenter
// still has a card that makes it).
class SoundKeeper : public host::Output {
public:
    explicit SoundKeeper(uint64_t* kept) : kept_(kept) {}
    bool takes_audio() const override { return true; }
    void audio(const int16_t*, size_t frames) override { *kept_ += frames; }

private:
    uint64_t* kept_;
};

host::Options run_of(uint64_t frames) {
    host::Options o;
    o.front_end = host::FrontEnd::headless;
    o.frames = frames;
    return o;
}

// Samples due when frame n is handed over: the beam reaches line 400 of the
// frame before it.
uint64_t samples_due_at_frame(uint64_t n) {
    const pc::dots t = (n - 1) * pc::kDotsPerFrame + pc::dots(pc::kActiveLines) * pc::kDotsPerLine;
    return uint64_t((unsigned __int128)t * pc::kOplSampleHz / pc::kDotClockHz) + 1;
}

// A window or a page plays the sound as the frames come, so each frame
// brings the sound up to it; a run that only records lets the OPL thread lag
// behind. Either way every sample arrives by the end.
TEST(Session, ALiveFrontEndHearsEachFrameAsItIsShown) {
    const uint64_t samples_per_frame = samples_due_at_frame(2) - samples_due_at_frame(1);
    for (bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "recorded");
        Listener listener(live);
        uint64_t kept = 0;
        const host::SessionResult result = host::run_session(run_of(300), listener, [&](const host::Options&) {
            host::Outputs outputs;
            outputs.push_back(std::make_unique<SoundKeeper>(&kept));
            return outputs;
        });
        ASSERT_EQ(result.exit_code, 0);
        ASSERT_GE(listener.heard_at_frame.size(), 300u);
        EXPECT_EQ(kept, result.sound_frames);
        EXPECT_EQ(listener.heard, result.sound_frames);
        EXPECT_GT(result.sound_frames, samples_due_at_frame(300));
        if (!live) continue;
        for (const Listener::Moment& m : listener.heard_at_frame) {
            const uint64_t due = samples_due_at_frame(m.frame);
            ASSERT_LE(m.heard, due) << "frame " << m.frame;
            ASSERT_GE(m.heard + samples_per_frame, due) << "frame " << m.frame << " came before its sound";
        }
    }
}

}  // namespace
