// The HSC module's structure as the music kit reads it: 128 instruments of
// 12 bytes, the order list of 51 positions, then whole patterns of 64 rows
// of 9 two-byte cells. The order list plays patterns the module holds, its
// jumps lead to a pattern, and each cell is a note, a pause or an
// instrument change that names an instrument the module defines.
#pragma once

#include <cstdint>
#include <vector>

#include "checker/message.h"

namespace checker {

void check_module(const std::vector<uint8_t>& module, Report& report);

}  // namespace checker
