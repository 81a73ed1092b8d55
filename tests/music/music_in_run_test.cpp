// The music through a whole run of the intro: what the timer-tick vector
// holds while it runs and after it ends, and what the card is left doing.
#include <gtest/gtest.h>

#include "adplug_oracle.h"
#include "host/session/session.h"
#include "pc/machine.h"

namespace music_test {
namespace {

constexpr uint8_t kTickVector = 0x1C;
constexpr uint8_t kSpaceMake = 0x39;
constexpr int kFrames = 420;  // 6 s: about 110 timer ticks

bool same(pc::FarPtr a, pc::FarPtr b) { return a.segment == b.segment && a.offset == b.offset; }

struct RunResult {
    int exit_code = -1;
    pc::FarPtr original{}, after{};
    int frames = 0, frames_hooked = 0;
    Writes writes;
    size_t audio_frames = 0;
};

RunResult run(bool sound_card) {
    pc::MachineConfig config;
    config.sound_card = sound_card;
    config.command_tail = "";
    pc::Machine m(config);
    RunResult r;
    r.original = m.vector(kTickVector);
    m.on_frame = [&](const pc::Frame&) {
        ++r.frames;
        if (!same(m.vector(kTickVector), r.original)) ++r.frames_hooked;
        if (r.frames == kFrames) m.keyboard.receive(kSpaceMake);
    };
    if (pc::Adlib* card = m.adlib())
        card->on_write = [&](pc::dots, uint8_t reg, uint8_t value) { r.writes.push_back({reg, value}); };
    m.on_audio = [&](const int16_t*, size_t n) { r.audio_frames += n; };
    r.exit_code = host::run_program(m);
    r.after = m.vector(kTickVector);
    return r;
}

TEST(MusicInARun, WithoutACardNothingIsHookedAndNothingPlays) {
    const RunResult r = run(false);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_GE(r.frames, kFrames);
    EXPECT_EQ(r.frames_hooked, 0);
    EXPECT_TRUE(same(r.after, r.original));
    EXPECT_EQ(r.audio_frames, 0u);
}

TEST(MusicInARun, WithACardTheMusicPlaysAndShutdownLeavesTheCardSilent) {
    const RunResult r = run(true);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_GE(r.frames, kFrames);
    // Not during detection (about 16 frames scanned out in mode 13h), then
    // hooked until shutdown, then exactly as found.
    EXPECT_GE(r.frames - r.frames_hooked, 15);
    EXPECT_LE(r.frames - r.frames_hooked, 17);
    EXPECT_TRUE(same(r.after, r.original));
    // Notes were struck, and in the end every channel is keyed off and the
    // drums are off.
    uint8_t key_block[9] = {};
    int notes = 0;
    uint8_t rhythm = 0;
    for (const Write& w : r.writes) {
        if (w.reg >= 0xB0 && w.reg <= 0xB8) {
            notes += (w.value & 0x20) && !(key_block[w.reg - 0xB0] & 0x20);
            key_block[w.reg - 0xB0] = w.value;
        }
        if (w.reg == 0xBD) rhythm = w.value;
    }
    EXPECT_GT(notes, 50);
    for (int ch = 0; ch < 9; ++ch) EXPECT_FALSE(key_block[ch] & 0x20) << "channel " << ch;
    EXPECT_EQ(rhythm & 0x3F, 0);
}

}  // namespace
}  // namespace music_test
