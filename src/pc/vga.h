// The emulated VGA: four 64 KB planes, Sequencer, Graphics Controller, CRT
// controller, Attribute Controller, DAC and Input Status 1, and the scan-out
// that turns their state into pictures.
//
// Ports (colour addressing):
//   3C0h  Attribute Controller address/data (flip-flop, reset by reading 3DAh);
//         address bit 5 = Palette Address Source (clear: the screen shows the
//         overscan colour)
//   3C1h  Attribute Controller data read
//   3C2h  Miscellaneous Output write         3CCh  Miscellaneous Output read
//   3C4h  Sequencer index   3C5h data        (02h Map Mask, 04h Memory Mode)
//   3C6h  DAC pixel mask
//   3C7h  DAC read index    3C8h DAC write index   3C9h DAC data (R, G, B;
//         the index advances after every third byte; 6-bit values)
//   3CEh  Graphics Controller index  3CFh data (04h Read Map Select,
//         05h Mode, 06h Miscellaneous)
//   3D4h  CRT controller index  3D5h data (00h-07h write-protected by 11h
//         bit 7, except the line-compare bit 4 of 07h)
//   3DAh  Input Status 1: bit 3 vertical retrace (lines 412-413),
//         bit 0 display disabled (outside active display)
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "clock.h"

namespace pc {

// One scanned-out picture: 320 x 400 palette indices and the DAC as it stood
// when the frame's active display ended.
struct Frame {
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 400;
    std::array<uint8_t, kWidth * kHeight> pixels{};
    std::array<uint8_t, 256 * 3> dac{};  // 6-bit R, G, B
    uint64_t number = 0;                 // 1 = the first frame after power-on
};

class Vga {
public:
    Vga();

    // Port access at time `now` (3DAh depends on the beam position).
    uint8_t in8(uint16_t port, dots now);
    void out8(uint16_t port, uint8_t value);

    // CPU access to the A000h window through Map Mask / Read Map Select /
    // chain-4 (write mode 0, read mode 0).
    void write8(uint16_t offset, uint8_t value);
    uint8_t read8(uint16_t offset);

    // BIOS mode set (INT 10h, AH = 00h): the standard register set of mode
    // 13h or 03h, the default palette, memory cleared.
    void set_mode(uint8_t mode);

    // Input Status 1 at time t, and the first dot after t at which it changes.
    uint8_t input_status1(dots t) const;
    dots next_status_change(dots t) const;

    // Scan-out: renders every scan line that starts in [from, to) with the
    // current state, latches the start address at each retrace start and hands
    // each completed frame to the sink.
    void advance(dots from, dots to);
    std::function<void(const Frame&)> on_frame;

    // Direct looks for tests and front ends.
    uint8_t plane_byte(int plane, uint16_t offset) const { return planes_[plane][offset]; }
    void set_plane_byte(int plane, uint16_t offset, uint8_t v) { planes_[plane][offset] = v; }
    uint8_t seq(uint8_t index) const { return seq_[index & 7]; }
    uint8_t gc(uint8_t index) const { return gc_[index & 15]; }
    uint8_t crtc(uint8_t index) const { return crtc_[index % 25]; }
    uint8_t attr(uint8_t index) const { return attr_[index & 31]; }
    uint8_t attr_address() const { return attr_address_; }
    bool attr_flipflop_data() const { return attr_flipflop_data_; }
    const std::array<uint8_t, 768>& dac() const { return dac_; }
    uint8_t mode() const { return mode_; }
    uint16_t latched_start_address() const { return latched_start_; }

private:
    void scan_line(int line);

    std::array<std::array<uint8_t, 65536>, 4> planes_{};
    std::array<uint8_t, 8> seq_{};
    std::array<uint8_t, 16> gc_{};
    std::array<uint8_t, 25> crtc_{};
    std::array<uint8_t, 32> attr_{};
    uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0;
    uint8_t attr_address_ = 0;
    bool attr_flipflop_data_ = false;
    uint8_t misc_output_ = 0;
    std::array<uint8_t, 768> dac_{};
    uint8_t dac_mask_ = 0xFF;
    uint16_t dac_write_ = 0, dac_read_ = 0;  // index * 3 + component
    uint8_t mode_ = 0x03;

    // Scan-out state.
    uint16_t latched_start_ = 0;
    Frame frame_;
};

}  // namespace pc
