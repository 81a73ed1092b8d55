// The page-by-page text writer in the lower area: six lines of 40 characters
// of 8 x 8 pixels, composed out of sight in PageBuffer one character a frame,
// then swept off the screen and the new page swept on.
#pragma once

#include <stdint.h>

#include "small_font.h"

// Page geometry.
constexpr uint16_t kTextLines = 6;
constexpr uint16_t kTextColumns = 40;
constexpr uint16_t kGlyphSize = 8;
constexpr uint16_t kPageWidth = 320;
constexpr uint16_t kBandBytes = kPageWidth * kGlyphSize;        // one text line: 2560
constexpr uint16_t kPageBufferBytes = kBandBytes * kTextLines;  // 15,360

// The next page, one byte per pixel (a colour index, 0 = empty); band L - 1
// holds line L.
extern uint8_t PageBuffer[kPageBufferBytes];

// The writer's state, 8 bits: what each frame's step does.
enum class writer_state_code : uint8_t { composing = 0, wiping_out = 1, wiping_in = 2, clearing = 3 };

extern writer_state_code writer_state;
extern uint16_t page_position;
extern uint16_t text_column;
extern uint16_t text_line;         // 1-6
extern uint16_t odd_line_column;   // sweep on lines 1, 3, 5
extern uint16_t even_line_column;  // sweep on lines 2, 4, 6, and the buffer clear

// Codes of PageText.
constexpr uint8_t kLineEnd = 'N';
constexpr uint8_t kPageEnd = 'M';
constexpr uint8_t kTextEnd = 'Z';

// Colour index of glyph row 0 for each line (index L - 1 for line L): ink
// value 1 in glyph row r of line L shows as LineColourBase[L - 1] + 1 + r.
extern const uint8_t LineColourBase[kTextLines];

// First DAC index of the text colours and their count (six gradients of 7).
constexpr uint8_t kTextColourFirst = 79;
constexpr uint16_t kTextColourCount = 42;
// Red, green, blue per colour; stored as 4-bit intensities (the asset set's:
// load_colour_tables copies them in) and scaled to the DAC's 6-bit range in
// place by scale_text_colours.
extern uint8_t TextColours[kTextColourCount * 3];

// The text colours to the DAC's range, in place (once, at start-up).
void scale_text_colours();
void set_text_colours();
// A per-frame operation of the frame loop, with a C name: the timing build
// (RETRTIME.EXE) wraps it by that name at link time (cmake/dos.cmake).
extern "C" void step_text_writer();

// The steps step_text_writer is made of.
void render_small_glyph(uint8_t character);
void clear_screen_column(uint16_t line, uint16_t byte_column);
void reveal_block(uint16_t line, uint16_t byte_column);
void clear_buffer_block(uint16_t line, uint16_t byte_column);
