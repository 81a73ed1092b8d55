// Two static pictures, written once at start-up: the logo, which lies in the
// upper area's rows and so moves with the bounce, and the emblem in the last
// five rows of the lower area.
#include "logo.h"

#include "../../platform/hw.h"
#include "../display/palette.h"
#include "../display/screen.h"
#include "../display/vga_ports.h"

// The asset set's (load_colour_tables copies them in at start-up).
uint8_t LogoColours[kLogoColourCount * 3];
uint8_t EmblemColours[kEmblemColourCount * 3];

namespace {

constexpr uint8_t kLogoColourIndex = 121;  // logo value v is drawn as 121 + v
constexpr uint8_t kPlanes = 4;
// The image's pixels follow its 18-byte header and 768-byte colour map.
constexpr uint16_t kTgaPixelOffset = 786;
constexpr uint16_t kLogoRows = 106;
// Row 368, byte column 2: picture column 0 lands at x = 8.
constexpr uint16_t kLogoPlaneOffset = 368 * vga::kRowBytes + 2;
constexpr uint16_t kEmblemX = 297;
constexpr uint16_t kEmblemRow = 234;

}  // namespace

void scale_logo_colours() { scale_to_dac(LogoColours, sizeof LogoColours); }

void set_logo_colours() {
    hw::disable_interrupts();
    send_dac_colours(kLogoColourIndex, LogoColours, sizeof LogoColours);
    hw::enable_interrupts();
}

// Pixel x of the picture is in plane x mod 4, so taking every fourth source
// byte gives one plane's 80 bytes a row. The run goes on across row ends in
// both source and destination; the picture keeps columns 312-319 blank,
// which would otherwise land at the start of the next video row.
void draw_logo() {
    const hw::far_ptr image = hw::blob_address(hw::blob::LogoImage);
    hw::disable_interrupts();
    for (uint8_t p = 0; p < kPlanes; ++p) {
        hw::out16(vga::kSequencerIndex, uint16_t(vga::kMapMask | ((1u << p) << 8)));
        uint16_t s = uint16_t(kTgaPixelOffset + p);
        uint16_t d = kLogoPlaneOffset;
        for (uint16_t n = 0; n < kLogoRows * vga::kRowBytes; ++n) {
            uint8_t v = hw::far_read8(image, s);
            if (v != 0) hw::vram_write8(d, uint8_t(v + kLogoColourIndex));
            s = uint16_t(s + kPlanes);
            ++d;
        }
    }
    hw::enable_interrupts();
}

// Pixel by pixel, zeros included. The blank 24th column reaches x = 320,
// which is byte column 0 of the next row in plane 0 (pixel 0 there).
void draw_emblem() {
    hw::disable_interrupts();
    uint16_t x = kEmblemX;
    const hw::far_ptr image = hw::blob_address(hw::blob::EmblemImage);
    uint16_t i = 0;
    for (uint16_t y = kEmblemRow; y < kEmblemRow + kEmblemHeight; ++y) {
        for (uint8_t c = 0; c < kEmblemWidth; ++c) {
            hw::out8(vga::kSequencerIndex, vga::kMapMask);
            hw::vram_write8(select_pixel(x, y), hw::far_read8(image, i));
            ++x;
            ++i;
        }
        x = uint16_t(x - kEmblemWidth);
    }
    hw::out8(vga::kDacWriteIndex, kEmblemColourIndex);
    for (uint8_t k = 0; k < sizeof EmblemColours; ++k) {
        hw::out8(vga::kDacData, uint8_t(EmblemColours[k] << 2));
    }
    hw::enable_interrupts();
}
