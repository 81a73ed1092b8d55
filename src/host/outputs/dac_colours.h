// The DAC's colours as the host shows and stores them: 8 bits a component.
//
// The DAC holds 6-bit values; pictures and displays want 8 bits. Copying the
// top bits into the bottom keeps 0 black and 63 full white. Every front end
// and output (window, terminal, PNG, video) takes its colours from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/vga.h"

namespace host {

constexpr uint8_t widen_dac_value(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// 8-bit R, G, B for each of the 256 indices (the DAC's upper two bits are
// ignored, as the hardware's 6-bit DAC ignores them).
std::array<uint8_t, 768> widened_palette(const std::array<uint8_t, 768>& dac);

// Each index's colour as A << 24 | R << 16 | G << 8 | B with A = FFh.
std::array<uint32_t, 256> argb32_palette(const std::array<uint8_t, 768>& dac);

// The frame's pixels as R, G, B bytes, row after row (`pitch` bytes apart).
void frame_to_rgb24(const pc::Frame& frame, uint8_t* out, size_t pitch);

// The frame's pixels as 32-bit values A << 24 | R << 16 | G << 8 | B with
// A = FFh, row after row (`pitch` bytes apart).
void frame_to_argb32(const pc::Frame& frame, uint8_t* out, size_t pitch);

}  // namespace host
