// The field of 59 drifting dots behind everything else.
//
// A dot's position is a place on the screen: y 15-160 lies in the upper area
// (its row follows the bounce), y 161-359 in the lower area. A dot is drawn
// only on a background byte and erases only the dot colours, so it passes
// behind the logo and the text without touching them.
#pragma once

#include <stdint.h>

constexpr uint16_t kDotCount = 59;
constexpr uint16_t kDotPatternLength = 321;
constexpr uint8_t kDotColourCount = 3;
// First DAC index of the dot colours: 59 (speeds 1-2), 60 (3-4), 61 (5-10).
constexpr uint8_t kDotColourIndex = 59;

// Per-dot state; dot i is entry i of each array.
extern uint16_t dot_x[kDotCount];            // pixels; 320 or more plots rows lower
extern uint16_t dot_y[kDotCount];            // screen line, 15-359
extern const uint16_t dot_speed[kDotCount];  // 1-10, never changes
extern uint16_t dot_countdown[kDotCount];    // the dot moves when this ends at 0
extern uint16_t dot_previous_x[kDotCount];   // dot_x when last drawn
extern uint16_t dot_row_offset[kDotCount];   // row x 80 of the row last drawn on

// The whole field's movement.
extern uint16_t dot_direction;      // direction code 1-8, anything else stands still
extern uint16_t dot_step_count;     // steps since the last direction change, 0-3
extern uint16_t dot_pattern_index;  // next DotPattern entry, 0-320

// Direction codes: which shifters run, in this order.
constexpr uint16_t kDotsRight = 1;
constexpr uint16_t kDotsLeft = 2;
constexpr uint16_t kDotsUp = 3;
constexpr uint16_t kDotsDown = 4;
constexpr uint16_t kDotsUpRight = 5;    // right, then up
constexpr uint16_t kDotsUpLeft = 6;     // left, then up
constexpr uint16_t kDotsDownRight = 7;  // right, then down
constexpr uint16_t kDotsDownLeft = 8;   // left, then down

// One direction code per four steps, read in a loop.
struct DotPatternTable {
    uint16_t codes[kDotPatternLength];
    constexpr uint16_t operator[](uint16_t i) const { return codes[i]; }
};
extern const DotPatternTable DotPattern;

// Red, green, blue of colours 59-61, stored as 4-bit intensities (the
// asset set's: load_colour_tables copies them in); scale_dot_colours turns
// them into DAC values in place.
extern uint8_t DotColours[kDotColourCount * 3];

// The dot colours to the DAC's range, in place (once, at start-up).
void scale_dot_colours();
void set_dot_colours();
void step_dots();
// Per-frame operations of the frame loop, with C names: the timing build
// (RETRTIME.EXE) wraps them by those names at link time (cmake/dos.cmake).
extern "C" void move_dots();
// draw_dots in two halves: the upper area's pixels early in the pass, right
// after the raster line, the lower area's after the text writer.
extern "C" void draw_upper_dots();
extern "C" void draw_lower_dots();
// Both halves at once: erases the dots where they were last drawn and draws
// them at their current places.
void draw_dots();
