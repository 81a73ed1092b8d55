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
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Glyph order of the font: '!' to '?' with a blank for '$', then 'a' to 'z'.
const std::string kCharacters = "!\"# %&'()*+,-./0123456789:;<=>?abcdefghijklmnopqrstuvwxyz";
constexpr int kGlyphSize = 8;
constexpr int kWidth = 320;
constexpr int kHeight = 23;
constexpr int kHeaderBytes = 18;
constexpr int kColourMapEntries = 256;
constexpr int kColourMapBytes = kColourMapEntries * 3;
constexpr int kPixelOffset = kHeaderBytes + kColourMapBytes;  // 786

struct Cell {
    int top;   // picture row of glyph row 0 (-1: inside the colour map)
    int left;  // picture x of glyph column 0
};

// Where glyph i stands in the picture.
Cell cell_of(int i) {
    if (i <= 18) return {-1, 16 + 16 * i};
    if (i <= 30) return {7, 16 * (i - 19)};
    if (i <= 37) return {7, 16 * (i - 18)};  // the cell at x = 192 is skipped
    return {15, 16 * (i - 38)};
}

using Glyph = std::vector<std::string>;  // 8 rows of 8 cells

[[noreturn]] void fail(const std::string& source, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), line, what.c_str());
    std::exit(1);
}

std::map<char, Glyph> read_source(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "make_smallfont: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::map<char, Glyph> glyphs;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == ';') continue;
        if (text.rfind("glyph ", 0) != 0) fail(path, number, "expected \"glyph C\"");
        const std::string name = text.substr(6);
        char c;
        if (name == "space")
            c = ' ';
        else if (name.size() == 1)
            c = name[0];
        else
            fail(path, number, "a glyph is named by one character or \"space\"");
        if (kCharacters.find(c) == std::string::npos) fail(path, number, "the font has no such character");
        if (glyphs.count(c)) fail(path, number, "the glyph is given twice");
        Glyph g;
        for (int r = 0; r < kGlyphSize; ++r) {
            if (!std::getline(in, text)) fail(path, number, "a glyph has 8 rows");
            ++number;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            if (int(text.size()) != kGlyphSize || text.find_first_not_of(".#") != std::string::npos)
                fail(path, number, "a glyph row is 8 cells of '.' or '#'");
            if (r == 0 && text.find('#') != std::string::npos)
                fail(path, number, "glyph row 0 must be empty");
            g.push_back(text);
        }
        glyphs[c] = g;
    }
    for (char c : kCharacters)
        if (!glyphs.count(c)) fail(path, number, std::string("no glyph for '") + c + "'");
    if (glyphs[' '] != Glyph(kGlyphSize, std::string(kGlyphSize, '.')))
        fail(path, number, "the space must be blank");
    return glyphs;
}

void put16(std::vector<uint8_t>& out, int at, int value) {
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

std::vector<uint8_t> build_picture(const std::map<char, Glyph>& glyphs) {
    std::vector<uint8_t> out(kPixelOffset + kWidth * kHeight, 0);
    out[0] = 0;  // no identification field
    out[1] = 1;  // colour-map type: a colour map is present
    out[2] = 1;  // image type: uncompressed, colour-mapped
    put16(out, 3, 0);  // first colour-map entry
    put16(out, 5, kColourMapEntries);
    out[7] = 24;  // bits per colour-map entry
    put16(out, 8, 0);   // x origin
    put16(out, 10, 0);  // y origin
    put16(out, 12, kWidth);
    put16(out, 14, kHeight);
    out[16] = 8;     // bits per pixel
    out[17] = 0x20;  // descriptor bit 5: the first stored row is the top row
    // A viewer's palette: entry 1, the ink, white on black. The rest of the
    // colour map stays zero, which covers the first band's row 0.
    for (int k = 0; k < 3; ++k) out[kHeaderBytes + 3 + k] = 0xFF;

    for (int i = 0; i < int(kCharacters.size()); ++i) {
        const Glyph& g = glyphs.at(kCharacters[i]);
        const Cell cell = cell_of(i);
        for (int r = 0; r < kGlyphSize; ++r) {
            const int row = cell.top + r;
            if (row < 0) continue;  // row 0 of the first band: empty, in the colour map
            for (int x = 0; x < kGlyphSize; ++x)
                out[kPixelOffset + kWidth * row + cell.left + x] = g[r][x] == '#' ? 1 : 0;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (!(argc == 3 || check)) {
        std::fprintf(stderr, "usage: make_smallfont SOURCE.txt OUT.tga\n"
                             "       make_smallfont --check SOURCE.txt FILE.tga\n");
        return 2;
    }
    const std::string source = argv[check ? 2 : 1], target = argv[check ? 3 : 2];
    const std::vector<uint8_t> picture = build_picture(read_source(source));
    if (check) {
        std::ifstream f(target, std::ios::binary);
        const std::vector<uint8_t> committed((std::istreambuf_iterator<char>(f)), {});
        if (committed != picture) {
            std::fprintf(stderr, "make_smallfont: %s differs from what %s gives\n", target.c_str(),
                         source.c_str());
            return 1;
        }
        return 0;
    }
    std::ofstream o(target, std::ios::binary);
    o.write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
    if (!o) {
        std::fprintf(stderr, "make_smallfont: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}
