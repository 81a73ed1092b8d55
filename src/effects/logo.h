// The logo in the bouncing upper area and the emblem at the bottom right.
#pragma once

#include <stdint.h>

void set_logo_colours();
void draw_logo();
void draw_emblem();
