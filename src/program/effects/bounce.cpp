// The upper area bounces by its CRT start address alone; the logo drawn there
// once rides along. The raster line is redrawn every frame on the row the
// picture being scanned out shows first, so it stays on scan line 0. All three
// lines use the cycling colours 175-254 and run by the palette alone.
#include "bounce.h"

#include "../../platform/hw.h"
#include "../display/palette.h"
#include "../display/screen.h"
#include "../display/vga_ports.h"

// Falls from 100 to 46 in steps growing from 1 to 5 and rises back; each
// extreme is held for two frames (46, 46 in the middle; 100 at the end and
// again at the start).
const uint16_t BounceTable[kBounceTableLength] = {
    100, 99, 98, 97, 96, 95, 94, 93, 92, 91, 90, 88, 86, 84, 82, 80, 77, 74, 71, 68, 64, 60, 56, 51, 46,
    46,  51, 56, 60, 64, 68, 71, 74, 77, 80, 82, 84, 86, 88, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100,
};

uint16_t bounce_position;
uint16_t bounce_value;
uint16_t previous_bounce;
uint16_t start_address;
uint16_t raster_line_offset;

namespace {

// The bounce value counts rows down from this one; the logo sits 100 rows
// below it (row 368).
constexpr uint16_t kBounceBaseRow = 268;
constexpr uint16_t kUpperFrameLineRow = 215;
constexpr uint16_t kLowerFrameLineRow = 232;
// Map Mask (Sequencer 02h) = 0Fh in one OUT DX, AX: all four planes.
constexpr uint16_t kAllPlanes = uint16_t(vga::kMapMask | (0x0F << 8));
constexpr uint16_t kPixelsPerByteColumn = 4;

}  // namespace

void step_bounce() {
    hw::disable_interrupts();
    uint16_t value = BounceTable[bounce_position];
    if (++bounce_position == kBounceTableLength) bounce_position = 0;
    previous_bounce = bounce_value;
    bounce_value = value;
    start_address = uint16_t((value + kBounceBaseRow) * vga::kRowBytes);
    hw::enable_interrupts();
}

void step_raster_line() {
    hw::disable_interrupts();
    hw::out16(vga::kSequencerIndex, kAllPlanes);
    hw::vram_fill8(raster_line_offset, 0, vga::kRowBytes);
    raster_line_offset = uint16_t((kBounceBaseRow + previous_bounce) * vga::kRowBytes);
    // Each byte paints four pixels, so byte column j shows colour 175 + j.
    for (uint16_t j = 0; j < vga::kRowBytes; ++j) {
        hw::vram_write8(uint16_t(raster_line_offset + j), uint8_t(kCycleColourIndex + j));
    }
    hw::enable_interrupts();
}

void draw_frame_lines() {
    hw::out8(vga::kSequencerIndex, vga::kMapMask);
    for (uint16_t i = 0; i < kCycleShownColours; ++i) {
        uint8_t up = uint8_t(kCycleColourIndex + i);
        uint8_t down = uint8_t(kCycleColourIndex + kCycleShownColours - 1 - i);
        for (uint16_t x = uint16_t(i * kPixelsPerByteColumn); x < (i + 1) * kPixelsPerByteColumn; ++x) {
            hw::vram_write8(select_pixel(x, kUpperFrameLineRow), down);
            hw::vram_write8(select_pixel(x, kLowerFrameLineRow), up);
        }
    }
}
