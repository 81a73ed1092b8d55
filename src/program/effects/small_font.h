// The small font's character map and glyph table: which character each glyph
// is and where it stands in the font picture. The text writer and the font's
// generator (tools/make_smallfont) both read them from here.
#pragma once

#include <stdint.h>

constexpr uint16_t kSmallFontGlyphs = 57;
// Glyph i's top-left pixel lies at file byte SmallFontGlyphTable[i] + 642 of
// the SmallFont file (modulo 65,536).
constexpr uint16_t kGlyphTableBias = 642;

// '!' to '?' with a blank in place of '$', then 'a' to 'z'; NUL-terminated.
constexpr char SmallFontCharMap[kSmallFontGlyphs + 1] = "!\"# %&'()*+,-./0123456789:;<=>?abcdefghijklmnopqrstuvwxyz";

// 144 + 320 x (glyph top row) + (glyph left x), glyphs every 16 pixels in
// three bands of the font picture (320 wide, pixels from byte 786). The first
// band's top row is -1: its empty glyph row 0 is read from the last 320 bytes
// of the colour map. Laid out by hand, a band at a time (the formatter would
// put one number a line).
// clang-format off
constexpr int16_t SmallFontGlyphTable[kSmallFontGlyphs] = {
    // '!' to '3': top row -1, x = 16 to 304
    -160, -144, -128, -112, -96, -80, -64, -48, -32, -16, 0, 16, 32, 48, 64, 80, 96, 112, 128,
    // '4' to '?': top row 7, x = 0 to 176
    2384, 2400, 2416, 2432, 2448, 2464, 2480, 2496, 2512, 2528, 2544, 2560,
    // 'a' to 'g': top row 7, x = 208 to 304 (the cell at x = 192 is unused)
    2592, 2608, 2624, 2640, 2656, 2672, 2688,
    // 'h' to 'z': top row 15, x = 0 to 288
    4944, 4960, 4976, 4992, 5008, 5024, 5040, 5056, 5072, 5088, 5104, 5120, 5136, 5152, 5168,
    5184, 5200, 5216, 5232,
};
// clang-format on
