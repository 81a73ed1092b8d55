// The split 320 x 400 planar screen and the hardware operations every effect
// relies on.
#pragma once

#include <stdint.h>

void set_split_mode();
void wait_retrace();
void blank_display();
void unblank_display();
void set_start_address(uint16_t address);
// Sets the Map Mask (already selected at 3C4h) to the plane of pixel x and
// returns the plane offset of (x, row).
uint16_t select_pixel(uint16_t x, uint16_t row);
