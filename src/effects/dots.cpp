// Placeholder until the dot field lands.
#include "dots.h"

uint16_t dot_direction;
uint16_t dot_step_count;
uint16_t dot_pattern_index;

void set_dot_colours() {}
void step_dots() {}
void move_dots() {}
void draw_dots() {}
