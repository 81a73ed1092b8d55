// Placeholder until the scroller lands.
#include "scroller.h"

uint16_t scroll_position;
uint8_t scroll_speed;
uint8_t glyph_frame_count;
uint8_t scroll_direction;

void clear_scroll_buffer() {}
void step_scroller() {}
