// The pictures the program reads: the logo and the two fonts, each an
// uncompressed colour-mapped TGA of a fixed size (a 256-entry 24-bit colour
// map, 8-bit pixels, top row first) whose pixels the program takes as
// colour indices. The rules: the header's fields, the file's size, the
// range of the pixel values, and where the glyphs' ink may lie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checker/message.h"

namespace checker {

// The header (18 bytes) and the colour map (768) before the pixels.
constexpr long kTgaPixelOffset = 786;

// Logo: 320 x 106, shades 0 (clear) to 14, the ink in columns 3-294 and
// rows 3-103.
void check_logo(const std::vector<uint8_t>& file, Report& report);
// Big font: 320 x 48, shades 0 to 6; each glyph where the font's table puts
// it, with ink (but the space) and its outer columns blank.
void check_big_font(const std::vector<uint8_t>& file, Report& report);
// Small font: 320 x 23, ink 1 in glyph rows 1 to 7 and 0 everywhere else.
void check_small_font(const std::vector<uint8_t>& file, Report& report);

// Emblem: its text form (emblem.txt): lines starting with ';' are comments,
// then 5 rows of 24 characters, '.' for background and '1'-'6' for the
// emblem colours; the last column stays '.' (the emblem is drawn pixel by
// pixel and that column wraps to x = 0 of the next video row). Gives the
// 120 pixels the program draws (0, or 169-174), empty when a rule is broken.
std::vector<uint8_t> emblem_pixels(const std::string& text, Report& report);

}  // namespace checker
