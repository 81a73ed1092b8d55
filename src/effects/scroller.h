// The big 16 x 16 scroller between the two frame lines.
#pragma once

#include <stdint.h>

extern uint16_t scroll_position;
extern uint8_t scroll_speed;
extern uint8_t glyph_frame_count;
extern uint8_t scroll_direction;

void clear_scroll_buffer();
void step_scroller();
