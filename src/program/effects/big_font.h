// The big font's character map and glyph table: which character each glyph
// is and where it stands in the font picture. The scroller and the font's
// generator (tools/make_bigfont) both read them from here.
#pragma once

#include <stdint.h>

constexpr uint8_t kBigFontGlyphs = 48;
constexpr uint8_t kBigFontGlyphSize = 16;

// The characters of the font in glyph order, then a NUL. After the space
// come the apostrophe (so "don't" can be written) and '~', which the font
// draws as an ellipsis: "..." in three cells reads ". . .", one cell reads as
// one sign. The first 46 keep their cells, so each glyph's place is the same.
constexpr char BigFontCharMap[kBigFontGlyphs + 1] = "abcdefghijklmnopqrstuvwxyz0123456789.,-!?():* '~";

// Byte offset in the font file of each glyph's top-left pixel:
// 786 + 5120 * (i div 20) + 16 * (i mod 20). The picture (320 x 48 from byte
// 786) holds three bands of 16 rows with 20, 20 and 8 glyphs.
constexpr uint16_t BigFontGlyphTable[kBigFontGlyphs] = {
    786,  802,  818,  834,  850,  866,  882,  898,  914,   930,   946,   962,   978,   994,   1010,  1026,
    1042, 1058, 1074, 1090, 5906, 5922, 5938, 5954, 5970,  5986,  6002,  6018,  6034,  6050,  6066,  6082,
    6098, 6114, 6130, 6146, 6162, 6178, 6194, 6210, 11026, 11042, 11058, 11074, 11090, 11106, 11122, 11138,
};
