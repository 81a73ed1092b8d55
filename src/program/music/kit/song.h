// The HSC-Tracker song: interpreting the module's instruments, order list
// and patterns into YM3812 register writes, one timer tick at a time.
//
// The module is read only through module_byte(), which answers 0 for every
// offset at or past the module's end: a truncated module, a pattern number
// past the module's patterns, play on as empty cells and zero instrument
// bytes. Instrument numbers are taken modulo 128, so every instrument lies in
// the 128-record table.
//
// Order list: an entry of 80h or more jumps to position (entry - 80h), FFh
// and any target of 49 or more to position 0; the entry found there is
// played as a pattern number without a second look (a jump value there names
// a pattern no module holds, which plays as 64 empty rows). A list that runs
// past position 50 without a jump starts again at position 0, whose entry is
// then a pattern number as at the song's start.
#pragma once

#include <stdint.h>

#include "../../../platform/hw.h"

namespace kit {

// The module's layout.
constexpr uint16_t kInstrumentCount = 128;
constexpr uint16_t kInstrumentSize = 12;
constexpr uint16_t kOrderListOffset = kInstrumentCount * kInstrumentSize;  // 1536
constexpr uint16_t kOrderListLength = 51;
constexpr uint16_t kPatternsOffset = kOrderListOffset + kOrderListLength;  // 1587
constexpr uint16_t kRowsPerPattern = 64;
constexpr uint16_t kCellSize = 2;
constexpr uint16_t kRowSize = 9 * kCellSize;
constexpr uint16_t kPatternSize = kRowsPerPattern * kRowSize;  // 1152

// Sets the song up from its start on the given module and writes the start
// state to the card: every channel gets the instrument of its number.
void song_start(hw::far_ptr module, uint16_t size);
// One timer tick of the song.
void song_tick();
// Keys every channel off with the fastest release and stops the drums.
void song_silence();

}  // namespace kit
