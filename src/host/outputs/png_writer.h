// Writes scanned-out frames as 8-bit indexed PNG files whose palette is the
// DAC at that frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/vga.h"

namespace host {

// The DAC holds 6-bit values; a picture file wants 8 bits. Copying the top
// bits into the bottom keeps 0 black and 63 full white.
constexpr uint8_t widen_dac_value(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// 8-bit R, G, B for each of the 256 indices.
std::array<uint8_t, 768> widened_palette(const std::array<uint8_t, 768>& dac);

// Writes `frame` to `path` (through a temporary name, so a file of that name
// is always complete). Throws std::runtime_error on failure.
void write_indexed_png(const std::string& path, const pc::Frame& frame);

class PngSequenceWriter {
public:
    // `directory` is created if missing.
    explicit PngSequenceWriter(std::string directory);
    // Writes DIR/frame-NNNNNN.png with the frame's number.
    void write(const pc::Frame& frame, uint64_t number);
    static std::string file_name(uint64_t number);

private:
    std::string directory_;
};

}  // namespace host
