// Finding the card: the AdLib timer test on each candidate base port.
#pragma once

#include <stdint.h>

namespace kit {

// Tries the candidate bases in order and keeps the first that answers in
// card_base. Returns that base, or 0 when none answered.
uint16_t detect_card();

}  // namespace kit
