// Placeholder until the bounce and lines land.
#include "bounce.h"

uint16_t bounce_position;
uint16_t bounce_value;
uint16_t previous_bounce;
uint16_t start_address;
uint16_t raster_line_offset;

void step_bounce() {}
void step_raster_line() {}
void draw_frame_lines() {}
