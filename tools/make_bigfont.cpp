// Builds assets/bigfont.tga from its ASCII-art source:
//   make_bigfont SOURCE.txt OUT.tga       write the picture
//   make_bigfont --check SOURCE.txt FILE  exit 1 unless FILE has exactly those bytes
//
// The picture is a Truevision TGA (uncompressed, colour-mapped, 8 bits per
// pixel, 320 x 48, top row first). The scroller reads its pixels straight
// from byte 786: 48 glyphs of 16 x 16 in three bands of 20, 20 and 8, in the
// order of the scroller's character map. Pixel values are 0 (background) to
// 6. The colour map is not read by the intro; it holds the scroller's cyan
// colours (from colours.txt beside SOURCE) so that the picture looks right in
// an image viewer.
//
// The source draws each glyph's shape ('#' ink, '.' background); the shades
// are a bevel lit from the upper left, the same for every glyph: upper edges
// the brightest shade, left edges the next, lower edges the darkest and right
// edges the next darker, the face between them one shade above the middle in
// the upper half of the cell and one below it in the lower half. Since every
// colour set runs from its brightest colour 1 to its darkest 6, the bevel
// reads the same in every set.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../src/program/effects/big_font.h"
#include "ascii_art.h"
#include "colours_file.h"
#include "control/colour_tables.h"
#include "tga_file.h"
#include "tool_io.h"

namespace {

const std::string kCharacters = BigFontCharMap;
constexpr int kGlyphSize = kBigFontGlyphSize;
constexpr int kWidth = 320;
constexpr int kHeight = 48;
constexpr int kMaxShade = 6;

// The picture shows the glyphs in the scroller's cyan set, the one the intro
// starts with (4-bit R, G, B, colour 0 the strip's background).
constexpr int kCyan = 2;

const ascii_art::FontFormat kFormat = {
    kCharacters, kGlyphSize, ".#", "a glyph row is 16 cells of '.' or '#'", false,
};

// The shades of the bevel (1 brightest, 6 darkest).
constexpr uint8_t kUpperEdge = 1, kLeftEdge = 2, kUpperFace = 3, kLowerFace = 4, kRightEdge = 5, kLowerEdge = 6;

bool ink(const ascii_art::Glyph& g, int row, int column) {
    return row >= 0 && column >= 0 && row < kGlyphSize && column < kGlyphSize && g[row][column] == '#';
}

uint8_t shade(const ascii_art::Glyph& g, int row, int column) {
    if (!ink(g, row, column)) return 0;
    if (!ink(g, row - 1, column)) return kUpperEdge;
    if (!ink(g, row, column - 1)) return kLeftEdge;
    if (!ink(g, row + 1, column)) return kLowerEdge;
    if (!ink(g, row, column + 1)) return kRightEdge;
    return row < kGlyphSize / 2 ? kUpperFace : kLowerFace;
}

std::vector<uint8_t> build(const std::map<char, ascii_art::Glyph>& glyphs, const std::vector<uint8_t>& colours) {
    tga::Image picture(kWidth, kHeight);
    const uint8_t* cyan = colours.data() + colour_tables::kScrollerSets + kCyan * (kMaxShade + 1) * 3;
    // 4-bit values widen to 8 bits as v * 17 (15 becomes 255).
    for (int v = 0; v <= kMaxShade; ++v)
        picture.set_colour(v, uint8_t(cyan[3 * v] * 17), uint8_t(cyan[3 * v + 1] * 17), uint8_t(cyan[3 * v + 2] * 17));
    for (size_t i = 0; i < kCharacters.size(); ++i) {
        const ascii_art::Glyph& g = glyphs.at(kCharacters[i]);
        // Where the scroller reads the glyph.
        const int at = BigFontGlyphTable[i] - tga::kPixelOffset;
        const int left = at % kWidth, top = at / kWidth;
        for (int r = 0; r < kGlyphSize; ++r) {
            for (int c = 0; c < kGlyphSize; ++c) picture.pixel(left + c, top + r) = shade(g, r, c);
        }
    }
    return picture.bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const tool::CheckedCommand command = tool::parse_checked_command("make_bigfont", "SOURCE.txt FILE.tga", argc, argv);
    const std::vector<uint8_t> colours = tool::colour_tables_beside(command.tool, command.source);
    return tool::finish(command, build(ascii_art::read_font(command.tool, command.source, kFormat), colours));
}
