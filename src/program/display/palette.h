// The palette map and the two palette effects of every frame: the fade of the
// big scroller's colours and the cycling of the 80 rainbow colours.
//
// Palette map (DAC indices):
//   0         background of both areas; the erasing colour
//   59-61     dots                      79-120   text writer
//   121-152   logo                      153-159  big scroller (faded)
//   169-174   emblem                    175-254  cycling rainbow
//   255       never written: keeps what mode 13h gave it
// Every other index stays black.
#pragma once

#include <stdint.h>

// Chosen by the scroll text's colour code, read by the fade.
extern int16_t scroller_colour_set;
extern uint8_t fade_frame_count;
extern uint16_t cycle_position;
// An 8-bit flag: forward moves cycle_position up.
enum class cycle_direction_code : uint8_t { forward = 0, backward = 1 };
extern cycle_direction_code cycle_direction;
extern uint16_t cycle_frame_count;

// First DAC index of each range this file writes.
constexpr uint8_t kScrollerColourIndex = 153;
constexpr uint8_t kCycleColourIndex = 175;
constexpr uint8_t kScrollerColourCount = 7;
constexpr uint8_t kScrollerColourSetCount = 6;
constexpr uint8_t kCycleTableColours = 126;
constexpr uint8_t kCycleShownColours = 80;

// Stored as 4-bit intensities (R, G, B); load_palette_tables turns them into
// 6-bit DAC values in place. The colour sets are the asset set's: colour 0
// of every set is the strip's background, as the live colours start, and set
// 5 is all background.
extern uint8_t CycleTable[kCycleTableColours * 3];
extern uint8_t scroller_colours[kScrollerColourCount * 3];
extern uint8_t ScrollerColourSets[kScrollerColourSetCount * kScrollerColourCount * 3];

// The colour tables are stored as 4-bit intensities (R, G, B); this turns
// `bytes` of them into the DAC's 6-bit values in place. Every table is scaled
// once, at start-up, by its owner: the palette's own by load_palette_tables,
// each effect's by the effect.
void scale_to_dac(uint8_t* table, uint16_t bytes);

// Sends `bytes` bytes of 6-bit red, green, blue values to the DAC as the
// colours from `first` on: the index once to 3C8h, then the data to 3C9h.
// Leaves the interrupt flag alone; a caller that must not be interrupted
// between index and data disables interrupts around the call.
void send_dac_colours(uint8_t first, const uint8_t* colours, uint16_t bytes);

void load_palette_tables();
void black_palette();
// Per-frame operations of the frame loop, with C names: the timing build
// (RETRTIME.EXE) wraps them by those names at link time (cmake/dos.cmake).
extern "C" void fade_scroller_colours();
extern "C" void cycle_colours();
