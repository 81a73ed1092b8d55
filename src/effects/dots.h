// The field of 59 drifting dots behind everything else.
#pragma once

#include <stdint.h>

extern uint16_t dot_direction;
extern uint16_t dot_step_count;
extern uint16_t dot_pattern_index;

void set_dot_colours();
void step_dots();
void move_dots();
void draw_dots();
