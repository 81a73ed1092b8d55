// The BIOS mode set (INT 10h, AH = 00h) for the two modes the machine knows:
// the standard VGA BIOS register sets of mode 13h (320 x 200, 256 colours,
// chain-4) and mode 03h (80 x 25 colour text), and their default palettes.
#include <algorithm>

#include "vga.h"

namespace pc {

namespace {

struct ModeRegisters {
    uint8_t misc;
    std::array<uint8_t, 5> seq;
    std::array<uint8_t, 25> crtc;
    std::array<uint8_t, 9> gc;
    std::array<uint8_t, 21> attr;
};

// Mode 13h: 25.175 MHz dot clock, 400 scan lines showing 200 rows twice
// (Maximum Scan Line 1), double-word addressing, chain-4.
constexpr ModeRegisters kMode13 = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

// Mode 03h: 9-dot characters of 16 scan lines, odd/even addressing, the
// window at B8000h.
constexpr ModeRegisters kMode03 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
     0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

constexpr uint8_t kFullGun = 63;
constexpr uint8_t kTwoThirdsGun = 42;
constexpr uint8_t kOneThirdGun = 21;

// The first 16 entries of the 256-colour default: the CGA colours, brown
// (entry 6) with its green at one third.
void load_cga_colours(std::array<uint8_t, 768>& dac) {
    for (int i = 0; i < 16; ++i) {
        const uint8_t base = (i & 8) ? kOneThirdGun : 0;
        const uint8_t on = (i & 8) ? kFullGun : kTwoThirdsGun;
        dac[i * 3 + 0] = (i & 4) ? on : base;
        dac[i * 3 + 1] = (i & 2) ? on : base;
        dac[i * 3 + 2] = (i & 1) ? on : base;
    }
    dac[6 * 3 + 1] = kOneThirdGun;
}

// The 256-colour default palette of the VGA BIOS: 16 CGA colours, a
// 16-step grey ramp, nine rings of 24 hues (three intensities, each at
// three saturations), and 8 black entries.
void load_default_256(std::array<uint8_t, 768>& dac) {
    dac.fill(0);
    load_cga_colours(dac);
    static constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) std::fill_n(dac.begin() + (16 + i) * 3, 3, kGreys[i]);

    // Each ring runs through five gun levels, lowest (the hue's absent guns)
    // to highest (its full gun): blue -> magenta -> red -> yellow -> green ->
    // cyan -> back toward blue, one gun moving per step.
    static constexpr uint8_t kRingLevels[9][5] = {
        {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}, {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28},
        {20, 22, 24, 26, 28}, {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    constexpr int kRingStart = 32;
    constexpr int kHuesPerRing = 24;
    for (int ring = 0; ring < 9; ++ring) {
        const uint8_t* level = kRingLevels[ring];
        // Gun levels (as indices into `level`) at each of the 24 hues.
        int r = 0, g = 0, b = 4;
        for (int hue = 0; hue < kHuesPerRing; ++hue) {
            const int entry = kRingStart + ring * kHuesPerRing + hue;
            dac[entry * 3 + 0] = level[r];
            dac[entry * 3 + 1] = level[g];
            dac[entry * 3 + 2] = level[b];
            const int phase = hue / 4;  // which gun moves next
            switch (phase) {
            case 0: ++r; break;   // toward magenta
            case 1: --b; break;   // toward red
            case 2: ++g; break;   // toward yellow
            case 3: --r; break;   // toward green
            case 4: ++b; break;   // toward cyan
            default: --g; break;  // back toward blue
            }
        }
    }
}

// The 16-colour modes' DAC: 64 entries of the EGA's rgbRGB colours (bits
// 0-2 two thirds of blue, green, red; bits 3-5 one third each). The other
// entries keep what they held.
void load_ega_64(std::array<uint8_t, 768>& dac) {
    for (int i = 0; i < 64; ++i) {
        for (int gun = 0; gun < 3; ++gun) {
            const int bit = 2 - gun;  // red is bit 2 (and 5)
            dac[i * 3 + gun] =
                uint8_t((((i >> bit) & 1) ? kTwoThirdsGun : 0) + (((i >> (bit + 3)) & 1) ? kOneThirdGun : 0));
        }
    }
}

constexpr uint8_t kBlank = 0x20;               // the text clear: blank characters
constexpr uint8_t kGreyOnBlack = 0x07;         // with attribute 07h
constexpr uint16_t kTextWindowBytes = 0x8000;  // B8000h-BFFFFh

}  // namespace

void Vga::set_mode(uint8_t mode, bool clear_memory) {
    const ModeRegisters& m = mode == 0x13 ? kMode13 : kMode03;
    mode_ = mode == 0x13 ? 0x13 : 0x03;
    write_misc_output(m.misc);
    seq_.fill(0);
    std::copy(m.seq.begin(), m.seq.end(), seq_.begin());
    crtc_ = m.crtc;
    gc_.fill(0);
    std::copy(m.gc.begin(), m.gc.end(), gc_.begin());
    attr_.fill(0);
    std::copy(m.attr.begin(), m.attr.end(), attr_.begin());
    // The BIOS ends with a read of 3DAh and 20h written to 3C0h: display on.
    // Writing the address moves the flip-flop to the data state, where it stays.
    attr_address_ = 0x20;
    attr_flipflop_data_ = true;
    seq_index_ = gc_index_ = crtc_index_ = 0;
    update_cpu_view();

    if (clear_memory) {
        for (auto& plane : planes_) plane.fill(0);
    }
    if (clear_memory && mode_ == 0x03) {
        // What clearing B800:0000-7FFF with 0720h words leaves behind through
        // odd/even addressing with the mode's Map Mask (planes 0 and 1): each
        // character at an even offset of plane 0, its attribute at the same
        // offset of plane 1. No character generator is loaded into plane 2.
        for (uint16_t o = 0; o < kTextWindowBytes; o += 2) {
            planes_[0][o] = kBlank;
            planes_[1][o] = kGreyOnBlack;
        }
    }

    if (mode_ == 0x13)
        load_default_256(dac_);
    else
        load_ega_64(dac_);
    dac_mask_ = 0xFF;
    dac_write_entry_ = dac_write_component_ = 0;
    dac_read_ = 0;
    dac_state_ = 0;
    pixel_map_dirty_ = true;
}

}  // namespace pc
