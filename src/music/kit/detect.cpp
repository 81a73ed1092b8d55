// The timer test: after a reset the status flags (bits 7-5) read 000b; with
// timer 1 preset to FFh and started, it overflows after one 80 us step and
// the status reads IRQ + timer 1 (C0h). Nothing else on the bus answers so.
#include "detect.h"

#include "../../platform/hw.h"
#include "opl.h"

namespace kit {

namespace {

// The AdLib-compatible ports of the cards of the time, in probe order: the
// Sound Blaster family's 2x8h pairs, then the AdLib card's own 388h.
constexpr uint16_t kCandidateBases[] = {0x218, 0x228, 0x238, 0x248, 0x258, 0x268, 0x288, 0x388};

constexpr uint8_t kMaskBothTimers = 0x60;   // 04h bits 6, 5
constexpr uint8_t kResetFlags = 0x80;       // 04h bit 7
constexpr uint8_t kStartTimer1 = 0x21;      // timer 2 masked, timer 1 running
constexpr uint8_t kTimer1OneStep = 0xFF;    // overflows after one 80 us count
constexpr uint8_t kStatusFlags = 0xE0;      // IRQ, timer 1, timer 2
constexpr uint8_t kStatusTimer1Fired = 0xC0;

constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;  // Input Status 1 bit 3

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
    const uint8_t before = card_status();
    card_write(kRegTimer1, kTimer1OneStep);
    card_write(kRegTimerControl, kStartTimer1);
    wait_retrace_end();
    const uint8_t after = card_status();
    reset_timers();
    return (before & kStatusFlags) == 0 && (after & kStatusFlags) == kStatusTimer1Fired;
}

}  // namespace

uint16_t detect_card() {
    for (uint16_t base : kCandidateBases) {
        card_base = base;
        if (card_answers()) return base;
    }
    card_base = 0;
    return 0;
}

}  // namespace kit
