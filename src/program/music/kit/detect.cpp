// The timer test: after a reset the status flags (bits 7-5) read 000b; with
// timer 1 preset to FFh and started, it overflows after one 80 us step and
// the status reads IRQ + timer 1 (C0h). Nothing else on the bus answers so.
// The test waits a frame for the overflow, which also tells how fast the PIT
// counter falls; the card that answered then has its status reads timed, for
// the wait after each register write.
#include "detect.h"

#include "../../../platform/hw.h"
#include "opl.h"

namespace kit {

namespace {

// The AdLib-compatible ports of the cards of the time, in probe order: the
// Sound Blaster family's 2x8h pairs, then the AdLib card's own 388h.
constexpr uint16_t kCandidateBases[] = {0x218, 0x228, 0x238, 0x248, 0x258, 0x268, 0x288, 0x388};

constexpr uint8_t kMaskBothTimers = 0x60;  // 04h bits 6, 5
constexpr uint8_t kResetFlags = 0x80;      // 04h bit 7
constexpr uint8_t kStartTimer1 = 0x21;     // timer 2 masked, timer 1 running
constexpr uint8_t kTimer1OneStep = 0xFF;   // overflows after one 80 us count
constexpr uint8_t kStatusFlags = 0xE0;     // IRQ, timer 1, timer 2
constexpr uint8_t kStatusTimer1Fired = 0xC0;

constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;  // Input Status 1 bit 3

// PIT channel 0, the BIOS tick's counter, read without reprogramming it.
constexpr uint16_t kPitChannel0 = 0x40;
constexpr uint16_t kPitControl = 0x43;
constexpr uint8_t kLatchChannel0 = 0x00;  // control word: channel 0, counter latch
// The counter falls by one per PIT clock in mode 2 (rate generator) and by two
// in mode 3 (the BIOS's square wave). A frame is 17,025 clocks at 70 Hz and
// 19,886 at 60 Hz, so a fall over one frame above this means mode 3.
constexpr uint16_t kModeThreeFrameFall = 27000;
// Samples of kTimedReads status reads; the shortest counts, since an
// interrupt can only make a sample longer.
constexpr uint8_t kReadSamples = 3;

// PIT counts over the last timer test's frame (between its two retrace ends).
uint16_t frame_fall;

uint16_t pit_count() {
    hw::out8(kPitControl, kLatchChannel0);
    const uint8_t low = hw::in8(kPitChannel0);
    return uint16_t(low | hw::in8(kPitChannel0) << 8);
}

// Waits until the end of the next vertical retrace: about one frame, far
// more than the 80 us the timer needs, on any processor.
void wait_retrace_end() {
    while (hw::in8(kInputStatus1) & kVerticalRetrace) {
    }
    while (!(hw::in8(kInputStatus1) & kVerticalRetrace)) {
    }
    while (hw::in8(kInputStatus1) & kVerticalRetrace) {
    }
}

void reset_timers() {
    card_write(kRegTimerControl, kMaskBothTimers);
    card_write(kRegTimerControl, kResetFlags);
}

bool card_answers() {
    reset_timers();
    wait_retrace_end();
    const uint16_t frame_start = pit_count();
    const uint8_t before = card_status();
    card_write(kRegTimer1, kTimer1OneStep);
    card_write(kRegTimerControl, kStartTimer1);
    wait_retrace_end();
    frame_fall = uint16_t(frame_start - pit_count());
    const uint8_t after = card_status();
    reset_timers();
    return (before & kStatusFlags) == 0 && (after & kStatusFlags) == kStatusTimer1Fired;
}

// Times kTimedReads status reads of the card with the PIT (the timers are
// stopped, so the status stands still) and sets the write wait from the
// shortest sample, in PIT clocks.
void time_status_reads() {
    const uint16_t counts_per_clock = frame_fall > kModeThreeFrameFall ? 2 : 1;
    uint16_t shortest = 0xFFFF;
    for (uint8_t sample = 0; sample < kReadSamples; ++sample) {
        const uint16_t start = pit_count();
        wait_status_reads(kTimedReads);
        const uint16_t clocks = uint16_t(uint16_t(start - pit_count()) / counts_per_clock);
        if (clocks < shortest) shortest = clocks;
    }
    set_write_wait(shortest);
}

}  // namespace

uint16_t detect_card() {
    // The probes' own writes wait as long as the slowest card needs.
    set_write_wait(0);
    for (uint16_t base : kCandidateBases) {
        card_base = base;
        if (card_answers()) {
            time_status_reads();
            return base;
        }
    }
    card_base = 0;
    return 0;
}

}  // namespace kit
