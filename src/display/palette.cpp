// Placeholder until the palette effects land.
#include "palette.h"

int16_t scroller_colour_set;
uint8_t fade_frame_count;
uint16_t cycle_position;
uint8_t cycle_direction;
uint16_t cycle_frame_count;

void load_palette_tables() {}
void black_palette() {}
void fade_scroller_colours() {}
void cycle_colours() {}
