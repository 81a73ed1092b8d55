// The bounce of the upper area, the raster line on its top edge and the two
// frame lines around the scroller.
#pragma once

#include <stdint.h>

constexpr uint16_t kBounceTableLength = 50;
// Row offsets of the upper area, one per frame, read in a loop.
extern const uint16_t BounceTable[kBounceTableLength];

extern uint16_t bounce_position;
extern uint16_t bounce_value;
extern uint16_t previous_bounce;
extern uint16_t start_address;
extern uint16_t raster_line_offset;

// Per-frame operations of the frame loop, with C names: the timing build
// (RETRTIME.EXE) wraps them by those names at link time (cmake/dos.cmake).
extern "C" void step_bounce();
extern "C" void step_raster_line();
void draw_frame_lines();
