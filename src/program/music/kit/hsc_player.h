// The linked music-player kit: one entry point, the function in AH.
//
//   AH = 4  detect: carry set when no card answered; else carry clear and AX
//           the card's base port.
//   AH = 0  start: ES:SI the module, CX its length in bytes, BL = 1 polled
//           (the only mode offered), BH = 0 (the replaced timer-tick
//           handler is never chained). Stops a song already playing first.
//   AH = 1  poll: at most one music tick, and only if the timer flagged one.
//   AH = 2  stop: the timer-tick vector back as found, the card silent.
//   AH = 3, 5, 6 (fade out, timing display, per-tick callback) and any other
//           number: nothing happens.
// Every call returns with the caller's DS and ES as they were.
#pragma once

#include <stdint.h>

#include "../../../platform/hw.h"

namespace kit {

enum function : uint8_t {
    kStart = 0,
    kPoll = 1,
    kStop = 2,
    kDetect = 4,
};

}  // namespace kit

void hsc_player(hw::regs& r);

// The timer-tick (INT 1Ch) handler while the music plays: it only flags the
// tick for the next poll.
void kit_tick_handler();

// Set by the tick handler, cleared by every poll.
extern volatile uint8_t tick_pending;
