// Writes scanned-out frames as 8-bit indexed PNG files whose palette is the
// DAC at that frame.
#pragma once

#include <cstdint>
#include <string>

#include "pc/vga.h"

namespace host {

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
