// The big 16 x 16 scroller between the two frame lines.
//
// Characters are composed in ScrollBuffer, one byte per pixel and 16 columns
// wider than the screen on each side; the text enters through the margin on
// its side, the whole buffer moves by the speed's distance every frame, and
// the 320 columns between the margins are copied to video rows 216-231.
#pragma once

#include <stdint.h>

#include "big_font.h"

constexpr uint16_t kScrollBufferRows = 16;
constexpr uint16_t kScrollBufferColumns = 352;
constexpr uint16_t kScrollBufferBytes = kScrollBufferRows * kScrollBufferColumns;  // 5632
// Buffer column x is shown at screen x - 16.
constexpr uint16_t kScrollWindowColumn = 16;
// Entry margins: text moving left enters at the right, text moving right at
// the left.
constexpr uint16_t kRightEntryColumn = 336;
constexpr uint16_t kLeftEntryColumn = 0;
constexpr uint16_t kScrollerFirstRow = 216;
// A stop (speed code 0) lasts this many frames.
constexpr uint8_t kScrollStopFrames = 120;
// The fastest speed; a larger speed digit means this one.
constexpr uint8_t kFastestScrollSpeed = 3;
// 8 bits, set from the text's direction code: 1 moves the text toward the
// left; any other value (the text uses 2) moves it toward the right.
enum class scroll_direction_code : uint8_t { toward_left = 1, toward_right = 2 };

extern uint16_t scroll_position;
extern uint8_t scroll_speed;
extern uint8_t saved_scroll_speed;
extern uint8_t scroll_pause_count;
extern uint8_t glyph_frame_count;
extern scroll_direction_code scroll_direction;

// Colour indices, row after row. The definition's alignment is repeated here:
// a unit that sees only this declaration would otherwise assume the ABI's
// alignment for large arrays (16 bytes on x86-64) and may use aligned vector
// stores the 4-aligned definition cannot take.
alignas(4) extern uint8_t ScrollBuffer[kScrollBufferRows][kScrollBufferColumns];

void clear_scroll_buffer();
// A per-frame operation of the frame loop, with a C name: the timing build
// (RETRTIME.EXE) wraps it by that name at link time (cmake/dos.cmake).
extern "C" void step_scroller();

// The three steps of step_scroller.
void shift_scroll_buffer(uint8_t distance);
void render_big_glyph(uint8_t text_byte);
void copy_scroll_window();
