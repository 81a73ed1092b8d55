// The one kind of Truevision TGA file the intro reads: uncompressed and
// colour-mapped (image type 1), 256 colour-map entries of 24 bits, 8 bits a
// pixel, first stored row at the top. The pixels start at byte 786, after the
// 18-byte header and the 768-byte colour map.
#pragma once

#include <cstdint>
#include <vector>

namespace tga {

constexpr int kHeaderBytes = 18;
constexpr int kColourMapEntries = 256;
constexpr int kColourMapBytes = kColourMapEntries * 3;
constexpr int kPixelOffset = kHeaderBytes + kColourMapBytes;  // 786

// Header fields.
constexpr int kColourMapTypeAt = 1;
constexpr int kImageTypeAt = 2;
constexpr int kColourMapLengthAt = 5;
constexpr int kColourMapEntryBitsAt = 7;
constexpr int kWidthAt = 12;
constexpr int kHeightAt = 14;
constexpr int kPixelBitsAt = 16;
constexpr int kDescriptorAt = 17;
constexpr uint8_t kColourMapped = 1;        // colour-map type: a colour map is present
constexpr uint8_t kUncompressedMapped = 1;  // image type
constexpr uint8_t kMapEntryBits = 24;
constexpr uint8_t kPixelBits = 8;
constexpr uint8_t kTopLeftOrigin = 0x20;  // descriptor bit 5: the first stored row is the top

// A picture of width x height: header filled in, colour map and pixels zero.
// The fields left zero are the identification length, the first colour-map
// entry and the x and y origins.
struct Image {
    int width, height;
    std::vector<uint8_t> bytes;

    Image(int w, int h) : width(w), height(h), bytes(size_t(kPixelOffset + w * h), 0) {
        bytes[kColourMapTypeAt] = kColourMapped;
        bytes[kImageTypeAt] = kUncompressedMapped;
        put16(kColourMapLengthAt, kColourMapEntries);
        bytes[kColourMapEntryBitsAt] = kMapEntryBits;
        put16(kWidthAt, w);
        put16(kHeightAt, h);
        bytes[kPixelBitsAt] = kPixelBits;
        bytes[kDescriptorAt] = kTopLeftOrigin;
    }

    // Colour-map entries are stored blue, green, red.
    void set_colour(int entry, uint8_t red, uint8_t green, uint8_t blue) {
        uint8_t* e = &bytes[size_t(kHeaderBytes + 3 * entry)];
        e[0] = blue;
        e[1] = green;
        e[2] = red;
    }

    uint8_t& pixel(int x, int y) { return bytes[size_t(kPixelOffset + width * y + x)]; }

private:
    void put16(int at, int value) {  // little-endian
        bytes[size_t(at)] = uint8_t(value);
        bytes[size_t(at + 1)] = uint8_t(value >> 8);
    }
};

}  // namespace tga
