// Renders the word of the logo with FreeType into the editable ASCII mask
// that make_logo shades:
//   make_logo_mask FONT.ttf OUT.txt
// The mask is committed (assets/logo_mask.txt) and may be touched up by hand;
// make_logo turns it into the picture with integer arithmetic only, so the
// picture does not depend on the FreeType version that drew the mask.
//
// The letters are drawn tall: the 320 x 400 screen is shown at 4:3, so a
// pixel is 5/3 as wide as it is high, and the glyphs get 5/3 of their
// horizontal scale vertically to keep their shapes on screen.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

#include "tool_io.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 106;
constexpr const char* kWord = "retrace";
// Where the ink may go: make_logo adds a one-column, two-row outline and a
// shadow two columns right and three rows down, all of which must stay inside
// columns 3-294 and rows 3-103. A picture column lands at x = column + 8 on
// the screen, so the box 10-292 gives a logo from column 9 to 294, x = 17 to
// 302: 17 pixels from either edge, centred to the pixel (to half a pixel
// when the letters' ink is an odd number of columns wide).
constexpr int kInkLeft = 10, kInkRight = 292, kInkTop = 5, kInkBottom = 99;
// Letters a little closer than the font sets them, in pixels.
constexpr int kTracking = -2;
// An italic slant of 16.16 fixed point: x grows by this per row upward.
// 0.128 per row is about 12 degrees on screen once a row is 3/5 of a column.
constexpr FT_Fixed kShear = 0x20C5;

struct Ink {
    std::vector<unsigned char> bits = std::vector<unsigned char>(kWidth * 2 * kHeight * 2);
    int left = 1 << 30, right = -(1 << 30), top = 1 << 30, bottom = -(1 << 30);
};

// Draws the word with the given pixel sizes (26.6) on a scratch canvas twice
// the picture's size, baseline at 3/2 of the picture height.
bool draw(FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height, Ink& ink) {
    constexpr int kCanvasW = kWidth * 2, kCanvasH = kHeight * 2;
    if (FT_Set_Char_Size(face, width, height, 72, 72)) return false;
    FT_Matrix m{0x10000, kShear, 0, 0x10000};
    FT_Set_Transform(face, &m, nullptr);
    int pen = 8;
    const int baseline = kHeight * 3 / 2;
    for (const char* c = kWord; *c; ++c) {
        if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) return false;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& b = g->bitmap;
        for (unsigned y = 0; y < b.rows; ++y) {
            for (unsigned x = 0; x < b.width; ++x) {
                if (b.buffer[y * b.pitch + x] < 128) continue;
                const int cx = pen + g->bitmap_left + int(x), cy = baseline - g->bitmap_top + int(y);
                if (cx < 0 || cy < 0 || cx >= kCanvasW || cy >= kCanvasH) return false;
                ink.bits[cy * kCanvasW + cx] = 1;
                if (cx < ink.left) ink.left = cx;
                if (cx > ink.right) ink.right = cx;
                if (cy < ink.top) ink.top = cy;
                if (cy > ink.bottom) ink.bottom = cy;
            }
        }
        pen += int(g->advance.x >> 6) + kTracking;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_logo_mask FONT.ttf OUT.txt\n");
        return 2;
    }
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face)) {
        std::fprintf(stderr, "make_logo_mask: cannot open %s\n", argv[1]);
        return 1;
    }
    // The largest size whose ink fits the box, height 5/3 of the width.
    Ink best;
    bool found = false;
    for (FT_F26Dot6 w = 40 * 64; w < 160 * 64; w += 16) {
        Ink ink;
        if (!draw(face, w, w * 5 / 3, ink)) break;
        if (ink.right - ink.left > kInkRight - kInkLeft || ink.bottom - ink.top > kInkBottom - kInkTop) break;
        best = ink;
        found = true;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (!found) {
        std::fprintf(stderr, "make_logo_mask: the word does not fit\n");
        return 1;
    }
    // Centre the ink in its box.
    const int dx = kInkLeft + ((kInkRight - kInkLeft) - (best.right - best.left)) / 2 - best.left;
    const int dy = kInkTop + ((kInkBottom - kInkTop) - (best.bottom - best.top)) / 2 - best.top;
    std::string out =
        "; The logo's letters, drawn by tools/make_logo_mask from DejaVu Sans Bold\n"
        "; (fonts-dejavu-core). 106 rows of 320 columns; '#' is a letter pixel.\n"
        "; tools/make_logo adds the outline, shadow and shading.\n";
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int sx = x - dx, sy = y - dy;
            const bool on =
                sx >= 0 && sy >= 0 && sx < kWidth * 2 && sy < kHeight * 2 && best.bits[sy * kWidth * 2 + sx];
            out += on ? '#' : '.';
        }
        out += '\n';
    }
    return tool::write_file("make_logo_mask", argv[2], out) ? 0 : 1;
}
