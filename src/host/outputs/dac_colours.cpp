// The DAC's 6-bit colours widened to 8 bits, and frames turned into RGB.
#include "host/outputs/dac_colours.h"

#include <cstring>

namespace host {

namespace {

constexpr uint8_t kDacValueMask = 0x3F;

// Each index's colour in the layout `pack` gives.
template <typename Pixel, typename Pack>
std::array<Pixel, 256> packed_palette(const std::array<uint8_t, 768>& dac, Pack pack) {
    const std::array<uint8_t, 768> rgb = widened_palette(dac);
    std::array<Pixel, 256> colours;
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = pack(&rgb[i * 3]);
    return colours;
}

// Every pixel of the frame through its index's colour.
template <typename Pixel, typename Pack>
void map_frame(const pc::Frame& frame, uint8_t* out, size_t pitch, Pack pack) {
    const std::array<Pixel, 256> colours = packed_palette<Pixel>(frame.dac, pack);
    for (int y = 0; y < pc::Frame::kHeight; ++y) {
        uint8_t* row = out + size_t(y) * pitch;
        const uint8_t* src = frame.pixels.data() + size_t(y) * pc::Frame::kWidth;
        for (int x = 0; x < pc::Frame::kWidth; ++x)
            std::memcpy(row + size_t(x) * sizeof(Pixel), &colours[src[x]], sizeof(Pixel));
    }
}

uint32_t pack_argb32(const uint8_t* rgb) {
    return 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
}

struct Rgb24 {
    uint8_t bytes[3];
};

}  // namespace

std::array<uint8_t, 768> widened_palette(const std::array<uint8_t, 768>& dac) {
    std::array<uint8_t, 768> rgb{};
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = widen_dac_value(uint8_t(dac[i] & kDacValueMask));
    return rgb;
}

void frame_to_rgb24(const pc::Frame& frame, uint8_t* out, size_t pitch) {
    map_frame<Rgb24>(frame, out, pitch, [](const uint8_t* c) { return Rgb24{{c[0], c[1], c[2]}}; });
}

std::array<uint32_t, 256> argb32_palette(const std::array<uint8_t, 768>& dac) {
    return packed_palette<uint32_t>(dac, pack_argb32);
}

void frame_to_argb32(const pc::Frame& frame, uint8_t* out, size_t pitch) {
    map_frame<uint32_t>(frame, out, pitch, pack_argb32);
}

}  // namespace host
