/*
 * Checks three picture files byte by byte and turns the emblem's text into pixel values, sending
 * what breaks a rule to the caller's Report. Each picture check runs the shared header check first
 * and goes on only if it passes, because that check fixes the file's size and so makes the later
 * indexing by pixel valid. Positions are offsets from the start of the file, turned back into x
 * and y only for messages. The scans over pixels stop at their first fault, while header fields
 * and big font glyphs are each reported.
 */
#include "checker/pictures.h"

#include <algorithm>
#include <string>

#include "effects/big_font.h"
#include "effects/logo.h"
#include "effects/small_font.h"

namespace checker {

namespace {

constexpr long kWidth = 320;

// Reads two bytes, the low one first, with no bounds check of its own: the caller must have
// checked the file's size.
int u16(const std::vector<uint8_t>& f, long at) { return f[size_t(at)] | f[size_t(at) + 1] << 8; }

// The header fields: false when the pixels cannot be looked at.
bool check_header(const std::vector<uint8_t>& f, long height, Report& report) {
    // The size must match exactly, neither shorter nor longer. For the logo it is 786 + 320 * 106
    // = 34706 bytes.
    const long size = kTgaPixelOffset + kWidth * height;
    if (long(f.size()) != size) {
        report.error("the file is " + std::to_string(f.size()) + " bytes; a 320 x " + std::to_string(height) +
                     " picture with its colour map is " + std::to_string(size));
        // Leaves before any header byte is read, since a short file may not even hold the 18 bytes
        // looked at below.
        return false;
    }
    struct Field {
        long at;
        int bytes, want;
        const char* what;
    };
    const Field fields[] = {
        {0, 1, 0, "no identification field"},
        {1, 1, 1, "a colour map"},
        {2, 1, 1, "uncompressed colour-mapped pixels (image type 1)"},
        {3, 2, 0, "the colour map from entry 0"},
        {5, 2, 256, "256 colour map entries"},
        {7, 1, 24, "24-bit colour map entries"},
        {8, 2, 0, "x origin 0"},
        {10, 2, 0, "y origin 0"},
        {12, 2, int(kWidth), "320 pixels wide"},
        {14, 2, int(height), "the picture's height"},
        {16, 1, 8, "8 bits a pixel"},
        {17, 1, 0x20, "the top row first (descriptor 20h)"},
    };
    // A wrong field does not end the loop, so one run names every header field that differs.
    bool good = true;
    for (const Field& field : fields) {
        const int got = field.bytes == 1 ? f[size_t(field.at)] : u16(f, field.at);
        if (got == field.want) continue;
        report.error_at_byte(field.at, std::string("header: ") + field.what + ": " + std::to_string(field.want) +
                                           ", not " + std::to_string(got));
        good = false;
    }
    return good;
}

std::string pixel(long x, long y) { return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

}  // namespace

// Scans row by row and stops at the first bad pixel, so one misplaced area does not flood the
// report.
void check_logo(const std::vector<uint8_t>& f, Report& report) {
    constexpr long kHeight = 106, kLastShade = 14;
    // The ink's box: what the generator draws in, clear of the picture's edges.
    constexpr long kFirstColumn = 3, kLastColumn = 294, kFirstRow = 3, kLastRow = 103;
    if (!check_header(f, kHeight, report)) return;
    for (long y = 0; y < kHeight; ++y)
        for (long x = 0; x < kWidth; ++x) {
            const long at = kTgaPixelOffset + y * kWidth + x;
            const int v = f[size_t(at)];
            // Clear pixels may lie anywhere; only ink has to pass the shade and box tests below.
            if (v == 0) continue;
            if (v > kLastShade) {
                report.error_at_byte(at, pixel(x, y) + " is " + std::to_string(v) + "; the logo's shades are 1-14");
                return;
            }
            if (x < kFirstColumn || x > kLastColumn || y < kFirstRow || y > kLastRow) {
                report.error_at_byte(at, pixel(x, y) + " lies outside columns " + std::to_string(kFirstColumn) + "-" +
                                             std::to_string(kLastColumn) + ", rows " + std::to_string(kFirstRow) + "-" +
                                             std::to_string(kLastRow));
                return;
            }
        }
}

// Three passes: the range of the shades, then ink outside the cells, then each glyph by itself.
// The first two return at a fault, so the glyph pass sees only files that passed both.
void check_big_font(const std::vector<uint8_t>& f, Report& report) {
    constexpr long kHeight = 48, kLastShade = 6;
    if (!check_header(f, kHeight, report)) return;
    for (long at = kTgaPixelOffset; at < long(f.size()); ++at)
        if (f[size_t(at)] > kLastShade) {
            const long p = at - kTgaPixelOffset;
            report.error_at_byte(at, pixel(p % kWidth, p / kWidth) + " is " + std::to_string(f[size_t(at)]) +
                                         "; the big font's shades are 0-6");
            return;
        }
    // The pixels outside the glyphs' cells (the unused cells of the last
    // band) stay empty.
    std::vector<uint8_t> in_glyph(f.size(), 0);
    // The table's entries serve as offsets into the whole file, header included, so
    // kTgaPixelOffset is not added. Rows of a glyph lie 320 bytes apart.
    for (int g = 0; g < kBigFontGlyphs; ++g)
        for (long r = 0; r < kBigFontGlyphSize; ++r)
            for (long j = 0; j < kBigFontGlyphSize; ++j) in_glyph[size_t(BigFontGlyphTable[g] + kWidth * r + j)] = 1;
    for (long at = kTgaPixelOffset; at < long(f.size()); ++at)
        if (f[size_t(at)] && !in_glyph[size_t(at)]) {
            const long p = at - kTgaPixelOffset;
            report.error_at_byte(at, pixel(p % kWidth, p / kWidth) + " lies outside every glyph's cell");
            return;
        }
    for (int g = 0; g < kBigFontGlyphs; ++g) {
        const char c = BigFontCharMap[g];
        int ink = 0;
        // File offset of the first ink found in an outer column, or -1 for none; it gives the
        // message a place to point at.
        long edge = -1;
        for (long r = 0; r < kBigFontGlyphSize; ++r)
            for (long j = 0; j < kBigFontGlyphSize; ++j) {
                const long at = BigFontGlyphTable[g] + kWidth * r + j;
                if (f[size_t(at)] == 0) continue;
                ++ink;
                if ((j == 0 || j == kBigFontGlyphSize - 1) && edge < 0) edge = at;
            }
        const std::string name = c == ' ' ? "the space" : std::string("glyph '") + c + "'";
        if (c == ' ' && ink) report.error_at_byte(BigFontGlyphTable[g], "the space must be blank");
        if (c != ' ' && !ink) report.error_at_byte(BigFontGlyphTable[g], name + " is blank");
        if (edge >= 0)
            report.error_at_byte(edge, name + " has ink in its first or last column, the gap between characters");
    }
}

// Builds a map of the largest value each byte may have, 1 in glyph rows 1-7 and 0 elsewhere, then
// compares the file with it in one scan.
void check_small_font(const std::vector<uint8_t>& f, Report& report) {
    constexpr long kHeight = 23;
    if (!check_header(f, kHeight, report)) return;
    // Which bytes are rows 1-7 of a glyph (ink 0 or 1); every other byte of
    // the pixels and of the colour map's last row (the first band's row 0)
    // stays 0.
    std::vector<uint8_t> ink_row(f.size(), 0);
    for (int i = 0; i < kSmallFontGlyphs; ++i) {
        // The sum is cut to 16 bits, so a table entry plus the bias may wrap past 65535 and still
        // give the file offset. It is the cell's row 0, which the loop from r = 1 leaves unmarked.
        const long top_left = uint16_t(SmallFontGlyphTable[i] + kGlyphTableBias);
        for (long r = 1; r < 8; ++r)
            for (long x = 0; x < 8; ++x) ink_row[size_t(top_left + kWidth * r + x)] = 1;
    }
    // Starts one row before the pixels, at byte 786 - 320 = 466, which is still inside the colour
    // map.
    for (long at = kTgaPixelOffset - kWidth; at < long(f.size()); ++at) {
        const int v = f[size_t(at)];
        if (v <= ink_row[size_t(at)]) continue;
        const long p = at - kTgaPixelOffset;
        // A negative p is a byte of the colour map, counted from the map's start after the 18-byte
        // header: byte 466 is named as 448.
        const std::string where = p < 0 ? "colour map byte " + std::to_string(at - 18) : pixel(p % kWidth, p / kWidth);
        report.error_at_byte(at,
                             where + " is " + std::to_string(v) +
                                 (ink_row[size_t(at)] ? "; ink is 1" : "; outside the glyphs' rows 1-7 it must be 0"));
        return;
    }
}

// Appends one value per character, row after row, and returns an empty vector at the first fault,
// never a partial picture.
std::vector<uint8_t> emblem_pixels(const std::string& text, Report& report) {
    std::vector<uint8_t> pixels;
    int line = 0, rows = 0;
    std::string row;
    for (size_t at = 0; next_line(text, at, row);) {
        ++line;
        // Accepts files with CR LF line ends; a CR left in place would count as a 25th character.
        if (!row.empty() && row.back() == '\r') row.pop_back();
        // Comments anywhere; blank lines after the last row.
        if ((!row.empty() && row[0] == ';') || (row.empty() && rows == kEmblemHeight)) continue;
        // A blank line before the last row counts as a row here and then fails the length test
        // below.
        if (++rows > kEmblemHeight) {
            report.error_at(line, 1, "the emblem has " + std::to_string(kEmblemHeight) + " rows; this is one more");
            return {};
        }
        // Stops at the row's proper width, so characters beyond it are not judged one by one; the
        // length test reports them.
        for (size_t x = 0; x < row.size() && x < kEmblemWidth; ++x) {
            const char c = row[x];
            if (c >= '1' && c <= '6') {
                if (x + 1 == kEmblemWidth) {
                    report.error_at(line, int(x) + 1, "the last column stays '.': it wraps to the next video row");
                    return {};
                }
                // The digits map to consecutive colour indices: '1' gives kEmblemColourIndex
                // itself and '3' gives that plus 2.
                pixels.push_back(uint8_t(kEmblemColourIndex + (c - '1')));
            } else if (c == '.') {
                pixels.push_back(0);
            } else {
                report.error_at(line, int(x) + 1, std::string("'") + c + "' is neither '.' nor '1'-'6'");
                return {};
            }
        }
        // Points at the first missing or surplus character: column 21 for a row of 20, column 25
        // for a row of 30.
        if (row.size() != kEmblemWidth) {
            report.error_at(
                line, int(std::min(row.size(), size_t(kEmblemWidth))) + 1,
                "a row is " + std::to_string(kEmblemWidth) + " characters, not " + std::to_string(row.size()));
            return {};
        }
    }
    if (rows < kEmblemHeight) {
        // The text has run out, so the fault is placed on the line after the last one read.
        report.error_at(line + 1, 1,
                        "the emblem has " + std::to_string(kEmblemHeight) + " rows, not " + std::to_string(rows));
        return {};
    }
    return pixels;
}

}  // namespace checker
