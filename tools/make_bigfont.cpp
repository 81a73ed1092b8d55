// Builds assets/bigfont.tga from its ASCII-art source:
//   make_bigfont SOURCE.txt OUT.tga       write the picture
//   make_bigfont --check SOURCE.txt FILE  exit 1 unless FILE has exactly those bytes
//
// The picture is a Truevision TGA (uncompressed, colour-mapped, 8 bits per
// pixel, 320 x 48, top row first). The scroller reads its pixels straight
// from byte 786: 46 glyphs of 16 x 16 in three bands of 20, 20 and 6, in the
// order of the scroller's character map. Pixel values are 0 (background) to
// 6. The colour map is not read by the intro; it holds the scroller's cyan
// colours so that the picture looks right in an image viewer.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../src/effects/big_font.h"
#include "ascii_art.h"
#include "tga_file.h"
#include "tool_io.h"

namespace {

const std::string kCharacters = BigFontCharMap;
constexpr int kGlyphSize = kBigFontGlyphSize;
constexpr int kWidth = 320;
constexpr int kHeight = 48;
constexpr int kMaxShade = 6;

// The cyan colour set as the palette shows it (4-bit R, G, B), colour 0 the
// strip's background.
constexpr uint8_t kCyanSet[kMaxShade + 1][3] = {
    {1, 4, 3}, {14, 15, 15}, {11, 13, 13}, {8, 11, 11}, {6, 9, 9}, {4, 7, 7}, {1, 5, 5},
};

const ascii_art::FontFormat kFormat = {
    kCharacters, kGlyphSize, ".123456", "a glyph row is 16 cells of '.' or a shade 1-6", false,
};

std::vector<uint8_t> build(const std::map<char, ascii_art::Glyph>& glyphs) {
    tga::Image picture(kWidth, kHeight);
    // 4-bit values widen to 8 bits as v * 17 (15 becomes 255).
    for (int v = 0; v <= kMaxShade; ++v)
        picture.set_colour(v, uint8_t(kCyanSet[v][0] * 17), uint8_t(kCyanSet[v][1] * 17),
                           uint8_t(kCyanSet[v][2] * 17));
    for (size_t i = 0; i < kCharacters.size(); ++i) {
        const ascii_art::Glyph& g = glyphs.at(kCharacters[i]);
        // Where the scroller reads the glyph.
        const int at = BigFontGlyphTable[i] - tga::kPixelOffset;
        const int left = at % kWidth, top = at / kWidth;
        for (int r = 0; r < kGlyphSize; ++r) {
            for (int c = 0; c < kGlyphSize; ++c) {
                const char cell = g[r][c];
                picture.pixel(left + c, top + r) = cell == '.' ? 0 : uint8_t(cell - '0');
            }
        }
    }
    return picture.bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const tool::CheckedCommand command =
        tool::parse_checked_command("make_bigfont", "SOURCE.txt FILE.tga", argc, argv);
    return tool::finish(command, build(ascii_art::read_font(command.tool, command.source, kFormat)));
}
