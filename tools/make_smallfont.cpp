// Builds assets/smallfont.tga from its ASCII-art source:
//   make_smallfont SOURCE.txt OUT.tga       write the picture
//   make_smallfont --check SOURCE.txt FILE  exit 1 unless FILE has exactly those bytes
//
// The picture is a Truevision TGA (uncompressed, colour-mapped, 8 bits per
// pixel, 320 x 23, top row first) in which the text writer finds each glyph
// at a fixed place: 57 cells every 16 pixels in three bands. The first band's
// top row lies one row above the picture, in the last 320 bytes of the colour
// map, so those bytes stay zero and the glyphs' row 0 must be empty.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../src/program/effects/small_font.h"
#include "ascii_art.h"
#include "tga_file.h"
#include "tool_io.h"

namespace {

const std::string kCharacters = SmallFontCharMap;
constexpr int kGlyphSize = 8;
constexpr int kWidth = 320;
constexpr int kHeight = 23;
constexpr uint8_t kInk = 1;

const ascii_art::FontFormat kFormat = {
    kCharacters, kGlyphSize, ".#", "a glyph row is 8 cells of '.' or '#'", true,
};

struct Cell {
    int top;   // picture row of glyph row 0 (-1: inside the colour map)
    int left;  // picture x of glyph column 0
};

// Where the text writer reads glyph i: the file byte of its top-left pixel
// as a picture row (-1: inside the colour map) and column.
Cell cell_of(int i) {
    const int at = uint16_t(SmallFontGlyphTable[i] + kGlyphTableBias) - (tga::kPixelOffset - kWidth);
    return {at / kWidth - 1, at % kWidth};
}

std::vector<uint8_t> build_picture(const std::map<char, ascii_art::Glyph>& glyphs) {
    tga::Image picture(kWidth, kHeight);
    // A viewer's palette: the ink white on black. The rest of the colour map
    // stays zero, which covers the first band's row 0.
    picture.set_colour(kInk, 0xFF, 0xFF, 0xFF);
    for (int i = 0; i < int(kCharacters.size()); ++i) {
        const ascii_art::Glyph& g = glyphs.at(kCharacters[i]);
        const Cell cell = cell_of(i);
        for (int r = 0; r < kGlyphSize; ++r) {
            const int row = cell.top + r;
            if (row < 0) continue;  // row 0 of the first band: empty, in the colour map
            for (int x = 0; x < kGlyphSize; ++x) picture.pixel(cell.left + x, row) = g[r][x] == '#' ? kInk : 0;
        }
    }
    return picture.bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const tool::CheckedCommand command =
        tool::parse_checked_command("make_smallfont", "SOURCE.txt FILE.tga", argc, argv);
    return tool::finish(command, build_picture(ascii_art::read_font(command.tool, command.source, kFormat)));
}
