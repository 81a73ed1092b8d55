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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kCharacters = "abcdefghijklmnopqrstuvwxyz0123456789.,-!?():* ";
constexpr int kGlyphSize = 16;
constexpr int kGlyphsPerBand = 20;
constexpr int kWidth = 320;
constexpr int kHeight = 48;
constexpr int kHeaderBytes = 18;
constexpr int kColourMapEntries = 256;
constexpr int kColourMapBytes = kColourMapEntries * 3;
constexpr int kPixelOffset = kHeaderBytes + kColourMapBytes;  // 786
constexpr int kMaxShade = 6;

// TGA header fields.
constexpr uint8_t kColourMapped = 1;        // colour-map type
constexpr uint8_t kUncompressedMapped = 1;  // image type
constexpr uint8_t kMapEntryBits = 24;
constexpr uint8_t kPixelBits = 8;
constexpr uint8_t kTopLeftOrigin = 0x20;  // descriptor bit 5: first row is the top

// The cyan colour set as the palette shows it (4-bit R, G, B), colour 0 the
// strip's background.
constexpr uint8_t kCyanSet[kMaxShade + 1][3] = {
    {1, 4, 3}, {14, 15, 15}, {11, 13, 13}, {8, 11, 11}, {6, 9, 9}, {4, 7, 7}, {1, 5, 5},
};

using Glyph = std::vector<std::string>;  // 16 rows of 16 cells

[[noreturn]] void fail(const std::string& source, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), line, what.c_str());
    std::exit(1);
}

std::map<char, Glyph> read_source(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "make_bigfont: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::map<char, Glyph> glyphs;
    Glyph* current = nullptr;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (text.empty() || text[0] == ';') {
            if (current && !current->empty() && current->size() < kGlyphSize)
                fail(path, number, "glyph ends after " + std::to_string(current->size()) + " rows");
            continue;
        }
        if (text.rfind("glyph ", 0) == 0) {
            if (current && current->size() != kGlyphSize) fail(path, number, "previous glyph is short");
            const std::string name = text.substr(6);
            char c = name == "space" ? ' ' : (name.size() == 1 ? name[0] : '\0');
            if (c == '\0' || kCharacters.find(c) == std::string::npos)
                fail(path, number, "not a character of the font: " + name);
            if (glyphs.count(c)) fail(path, number, "glyph given twice: " + name);
            current = &glyphs[c];
            continue;
        }
        if (!current) fail(path, number, "row outside a glyph");
        if (current->size() == kGlyphSize) fail(path, number, "glyph has more than 16 rows");
        if (text.size() != kGlyphSize) fail(path, number, "a row has 16 cells");
        for (char cell : text) {
            if (cell != '.' && (cell < '1' || cell > '0' + kMaxShade))
                fail(path, number, std::string("cell is neither '.' nor a shade 1-6: ") + cell);
        }
        current->push_back(text);
    }
    if (current && current->size() != kGlyphSize) fail(path, number, "last glyph is short");
    for (char c : kCharacters) {
        if (!glyphs.count(c)) fail(path, number, std::string("glyph missing: '") + c + "'");
    }
    for (const std::string& row : glyphs[' ']) {
        if (row.find_first_not_of('.') != std::string::npos) fail(path, number, "the space must be empty");
    }
    return glyphs;
}

void put16(std::vector<uint8_t>& out, int at, int value) {
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

std::vector<uint8_t> build(const std::map<char, Glyph>& glyphs) {
    std::vector<uint8_t> out(kPixelOffset + kWidth * kHeight, 0);
    out[1] = kColourMapped;
    out[2] = kUncompressedMapped;
    put16(out, 5, kColourMapEntries);
    out[7] = kMapEntryBits;
    put16(out, 12, kWidth);
    put16(out, 14, kHeight);
    out[16] = kPixelBits;
    out[17] = kTopLeftOrigin;
    // TGA colour-map entries are stored blue, green, red; 4-bit values widen
    // to 8 bits as v * 17 (15 becomes 255).
    for (int v = 0; v <= kMaxShade; ++v) {
        for (int k = 0; k < 3; ++k) out[kHeaderBytes + 3 * v + k] = uint8_t(kCyanSet[v][2 - k] * 17);
    }
    for (size_t i = 0; i < kCharacters.size(); ++i) {
        const Glyph& g = glyphs.at(kCharacters[i]);
        const int left = kGlyphSize * int(i % kGlyphsPerBand);
        const int top = kGlyphSize * int(i / kGlyphsPerBand);
        for (int r = 0; r < kGlyphSize; ++r) {
            for (int c = 0; c < kGlyphSize; ++c) {
                const char cell = g[r][c];
                out[kPixelOffset + kWidth * (top + r) + left + c] = cell == '.' ? 0 : uint8_t(cell - '0');
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (!(argc == 3 || check)) {
        std::fprintf(stderr, "usage: make_bigfont [--check] SOURCE.txt FILE.tga\n");
        return 2;
    }
    const std::string source = argv[check ? 2 : 1], target = argv[check ? 3 : 2];
    const std::vector<uint8_t> bytes = build(read_source(source));
    if (check) {
        std::ifstream in(target, std::ios::binary);
        const std::vector<uint8_t> committed((std::istreambuf_iterator<char>(in)), {});
        if (committed != bytes) {
            std::fprintf(stderr, "make_bigfont: %s is not what %s gives; run make_bigfont %s %s\n",
                         target.c_str(), source.c_str(), source.c_str(), target.c_str());
            return 1;
        }
        return 0;
    }
    std::ofstream out(target, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return out ? 0 : 1;
}
