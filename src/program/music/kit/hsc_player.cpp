// The kit's entry point: the function in AH, and the timer-tick hook that
// paces polled play.
#include "hsc_player.h"

#include "detect.h"
#include "opl.h"
#include "song.h"

// Volatile because the handler changes it from inside an interrupt. It is a flag, not a count:
// three ticks between two polls advance the song by one.
volatile uint8_t tick_pending;

namespace {

constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint8_t kDosSetVector = 0x25;  // AL vector, DS:DX handler
constexpr uint8_t kDosGetVector = 0x35;  // AL vector -> ES:BX
constexpr uint8_t kTimerTickVector = 0x1C;

uint8_t playing;
uint8_t vector_hooked;
// Holds a real vector only while vector_hooked is 1.
hw::far_ptr saved_tick_vector;

void set_tick_vector(hw::far_ptr p) {
    hw::regs r{};
    r.set_ah(kDosSetVector);
    r.set_al(kTimerTickVector);
    r.ds = p.segment;
    r.dx = p.offset;
    hw::interrupt(kDosInterrupt, r);
}

void hook_tick_vector() {
    hw::regs r{};
    r.set_ah(kDosGetVector);
    r.set_al(kTimerTickVector);
    hw::interrupt(kDosInterrupt, r);
    saved_tick_vector = hw::far_ptr{r.bx, r.es};
    set_tick_vector(hw::handler_address(kit_tick_handler));
    vector_hooked = 1;
}

void music_stop_kit() {
    if (!playing) return;
    if (vector_hooked) {
        set_tick_vector(saved_tick_vector);
        vector_hooked = 0;
    }
    kit::song_silence();
    playing = 0;
}

void music_start_kit(const hw::regs& r) {
    // Must come before the hook: with the kit's handler still installed, hook_tick_vector would
    // save that as the vector to restore, and the one found at first would be lost.
    music_stop_kit();
    kit::song_start(hw::far_ptr{r.si, r.es}, r.cx);
    tick_pending = 0;
    hook_tick_vector();
    playing = 1;
}

void music_poll_kit() {
    // The flag is cleared after song_tick, so a tick arriving while the row is written is dropped
    // too.
    if (tick_pending && playing) kit::song_tick();
    tick_pending = 0;
}

void music_detect_kit(hw::regs& r) {
    const uint16_t base = kit::detect_card();
    r.carry = base == 0;
    // Without a card AX keeps the caller's value, so only carry tells the outcome.
    if (base) r.ax = base;
}

}  // namespace

void kit_tick_handler() { tick_pending = 1; }

void hsc_player(hw::regs& r) {
    switch (r.ah()) {
    case kit::kDetect: music_detect_kit(r); break;
    case kit::kStart:
        // Without a detected card there is nothing to play on.
        if (kit::card_base) music_start_kit(r);
        break;
    case kit::kPoll: music_poll_kit(); break;
    case kit::kStop: music_stop_kit(); break;
    default: break;
    }
}
