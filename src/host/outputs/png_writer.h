// Writes scanned-out frames as 8-bit indexed PNG files whose palette is the
// DAC at that frame.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pc/vga.h"

namespace host {

// Writes `frame` to `path` (through a temporary name, so a file of that name
// is always complete). Throws std::runtime_error on failure.
void write_indexed_png(const std::string& path, const pc::Frame& frame);
// The same, the file put together in `buffer` (whose capacity the next call
// reuses) and written in one call.
void write_indexed_png(const std::string& path, const pc::Frame& frame, std::vector<uint8_t>& buffer);
// The same with the pixels' shape in a pHYs chunk, so that viewers show the
// frame at 4:3, as the monitor did (a screenshot; --png keeps the plain file).
void write_screenshot_png(const std::string& path, const pc::Frame& frame);
// The pHYs chunk's pixels per unit across and down for a width x height
// picture shown at 4:3 (in lowest terms; 320 x 400 gives 3 and 5: a pixel
// 5/3 as wide as tall).
std::pair<uint32_t, uint32_t> pixels_per_unit_at_4_3(uint32_t width, uint32_t height);

class PngSequenceWriter {
public:
    // `directory` is created if missing; with `remove_old_frames` the frame
    // files already in it (an earlier run's) are removed first.
    explicit PngSequenceWriter(std::string directory, bool remove_old_frames = false);
    // Writes DIR/frame-NNNNNN.png with the frame's number.
    void write(const pc::Frame& frame, uint64_t number);
    static std::string file_name(uint64_t number);
    // A name file_name() gives: "frame-", digits, ".png".
    static bool is_frame_name(const std::string& name);
    // The frame files in `directory` (none when it does not exist).
    static std::vector<std::string> frames_in(const std::string& directory);

private:
    std::string directory_;
    std::vector<uint8_t> encoded_;  // the file being written
};

}  // namespace host
