// Shades the logo's ASCII mask into the picture the intro draws:
//   make_logo MASK.txt OUT.tga
// The output is a complete uncompressed colour-mapped TGA (type 1), 320 x 106,
// 8 bits a pixel, top row first. Pixel values 1-14 are the logo's shades
// (dark green 1 to near white 14, the intro's logo colours); 0 is
// transparent. The file's colour map holds the colour the intro shows for
// each value (the logo's colours of colours.txt beside MASK), so the picture
// also looks right in an image viewer.
//
// Integer arithmetic only: the same mask gives the same bytes everywhere.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ascii_art.h"
#include "colours_file.h"
#include "control/colour_tables.h"
#include "tga_file.h"
#include "tool_io.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 106;
// Drawn pixels must stay in this box: row 0 is overwritten by the raster line
// and columns 312-319 would wrap into the next video row.
constexpr int kLeft = 3, kRight = 294, kTop = 3, kBottom = 103;

// Shades.
constexpr uint8_t kOutline = 1;
constexpr uint8_t kDarkest = 2, kMiddle = 8, kBrightest = 14;

// Distances in screen units: a pixel is 5 units wide and 3 high when the
// 320 x 400 screen is shown at 4:3.
constexpr int kStepX = 5, kStepY = 3, kStepDiagonal = 6;
constexpr int kBevel = 9;         // about two columns or three rows
constexpr int kOutlineWidth = 6;  // one column, two rows
constexpr int kShadowX = 2, kShadowY = 3;
constexpr int kFar = 1 << 20;

using Grid = std::vector<int>;
int at(const Grid& g, int x, int y, int outside) {
    return x < 0 || y < 0 || x >= kWidth || y >= kHeight ? outside : g[y * kWidth + x];
}

// Chamfer distance from every pixel to the nearest pixel where `seed` holds.
Grid distance(const std::vector<bool>& seed) {
    Grid d(kWidth * kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i) d[i] = seed[i] ? 0 : kFar;
    auto relax = [&](int x, int y, int dx, int dy, int cost) {
        int v = at(d, x + dx, y + dy, kFar) + cost;
        if (v < d[y * kWidth + x]) d[y * kWidth + x] = v;
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            relax(x, y, -1, 0, kStepX);
            relax(x, y, 0, -1, kStepY);
            relax(x, y, -1, -1, kStepDiagonal);
            relax(x, y, 1, -1, kStepDiagonal);
        }
    for (int y = kHeight - 1; y >= 0; --y)
        for (int x = kWidth - 1; x >= 0; --x) {
            relax(x, y, 1, 0, kStepX);
            relax(x, y, 0, 1, kStepY);
            relax(x, y, 1, 1, kStepDiagonal);
            relax(x, y, -1, 1, kStepDiagonal);
        }
    return d;
}

bool read_mask(const char* path, std::vector<bool>& ink) {
    const std::vector<ascii_art::Line> rows = ascii_art::read_picture("make_logo", path);
    if (int(rows.size()) != kHeight) return false;
    ink.assign(kWidth * kHeight, false);
    for (int y = 0; y < kHeight; ++y) {
        const std::string& line = rows[y].text;
        if (int(line.size()) != kWidth || line.find_first_not_of("#.") != std::string::npos) return false;
        for (int x = 0; x < kWidth; ++x) ink[y * kWidth + x] = line[x] == '#';
    }
    return true;
}

// The face is a chrome sky-and-ground gradient over the letters' main band
// (the x-height: rows where at least half as much ink lies as in the fullest
// row): bright falling to a horizon just below the middle, dark rising again.
uint8_t face_shade(int y, int band_top, int band_bottom) {
    const int span = band_bottom - band_top + 1;
    const int t = (y - band_top) * 64 / span;  // 0-63 inside the band
    constexpr int kHorizon = 36;
    if (t < kHorizon) {
        return uint8_t(13 - (t < 0 ? 0 : t) * 6 / kHorizon);
    }
    const int v = 3 + (t - kHorizon) * 8 / (64 - kHorizon);
    return uint8_t(v > 11 ? 11 : v);
}

// Bevel: light from the upper left. The distance field rises from the edge
// inward, so its slope points away from the edge the pixel belongs to.
uint8_t bevel_shade(const Grid& inside, int x, int y) {
    // Slopes over two columns (10 units) and two rows (6 units), both scaled
    // to 30 units of run.
    const int gx = (at(inside, x + 1, y, 0) - at(inside, x - 1, y, 0)) * 3;
    const int gy = (at(inside, x, y + 1, 0) - at(inside, x, y - 1, 0)) * 5;
    const int magnitude = (gx < 0 ? -gx : gx) + (gy < 0 ? -gy : gy);
    if (magnitude == 0) return kMiddle;
    const int lit = (gx + gy) * 16 / magnitude;  // -16 (facing away) to 16 (facing the light)
    int v = kMiddle + lit * (kBrightest - kMiddle) / 16;
    return uint8_t(v < kDarkest ? kDarkest : v > kBrightest ? kBrightest : v);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_logo MASK.txt OUT.tga\n");
        return 2;
    }
    std::vector<bool> ink;
    if (!read_mask(argv[1], ink)) tool::fail("make_logo", std::string(argv[1]) + " is not 106 lines of 320 '#' or '.'");
    std::vector<bool> outside(ink.size());
    for (size_t i = 0; i < ink.size(); ++i) outside[i] = !ink[i];
    const Grid inside = distance(outside);  // from the letters' edges inward
    const Grid around = distance(ink);      // from the letters outward

    int fullest = 0;
    std::vector<int> row_ink(kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) row_ink[y] += ink[y * kWidth + x];
        if (row_ink[y] > fullest) fullest = row_ink[y];
    }
    int band_top = -1, band_bottom = -1;
    for (int y = 0; y < kHeight; ++y)
        if (fullest > 0 && row_ink[y] * 2 >= fullest) {
            if (band_top < 0) band_top = y;
            band_bottom = y;
        }

    tga::Image picture(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int i = y * kWidth + x;
            uint8_t v = 0;
            if (ink[i]) {
                v = inside[i] <= kBevel ? bevel_shade(inside, x, y) : face_shade(y, band_top, band_bottom);
            } else if (around[i] <= kOutlineWidth) {
                v = kOutline;
            } else if (x >= kShadowX && y >= kShadowY && ink[(y - kShadowY) * kWidth + x - kShadowX]) {
                v = kOutline;
            }
            if (v && (x < kLeft || x > kRight || y < kTop || y > kBottom)) {
                std::fprintf(stderr, "make_logo: pixel (%d, %d) lies outside columns %d-%d, rows %d-%d\n", x, y, kLeft,
                             kRight, kTop, kBottom);
                return 1;
            }
            picture.pixel(x, y) = v;
        }

    const std::vector<uint8_t> colours = tool::colour_tables_beside("make_logo", argv[1]);
    const uint8_t* logo_colours = colours.data() + colour_tables::kLogo;
    for (int e = 0; e < kLogoColourCount; ++e) {
        // The DAC value (4-bit value times 4) widened from 6 to 8 bits.
        uint8_t rgb[3];
        for (int c = 0; c < 3; ++c) {
            const int dac = logo_colours[e * 3 + c] * 4;
            rgb[c] = uint8_t((dac << 2) | (dac >> 4));
        }
        picture.set_colour(e, rgb[0], rgb[1], rgb[2]);
    }
    return tool::write_file("make_logo", argv[2], picture.bytes) ? 0 : 1;
}
