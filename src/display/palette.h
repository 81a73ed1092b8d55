// The palette map and the two palette effects of every frame: the fade of the
// big scroller's colours and the cycling of the 80 rainbow colours.
#pragma once

#include <stdint.h>

// Chosen by the scroll text's colour code, read by the fade.
extern int16_t scroller_colour_set;
extern uint8_t fade_frame_count;
extern uint16_t cycle_position;
extern uint8_t cycle_direction;  // kCycleForward or kCycleBackward
extern uint16_t cycle_frame_count;

constexpr uint8_t kCycleForward = 0;
constexpr uint8_t kCycleBackward = 1;

void load_palette_tables();
void black_palette();
void fade_scroller_colours();
void cycle_colours();
