// The emulated VGA: four 64 KB planes, Sequencer, Graphics Controller, CRT
// controller, Attribute Controller, DAC and Input Status 1, and the scan-out
// that turns their state into pictures.
//
// Ports (colour addressing, Miscellaneous Output bit 0 = 1; with bit 0 clear
// the CRTC and Input Status 1 move to 3Bxh and 3D4h/3D5h/3DAh go dead):
//   3C0h  Attribute Controller address/data (flip-flop, reset by reading 3DAh);
//         address bits 0-4 = register, bit 5 = Palette Address Source (clear:
//         the screen shows the overscan colour and palette registers 00h-0Fh
//         may be written; set: normal display, 00h-0Fh are read-only).
//         Reading 3C0h gives the address register.
//   3C1h  Attribute Controller data read
//   3C2h  Miscellaneous Output write (Input Status 0 on read)
//   3CCh  Miscellaneous Output read
//   3C4h  Sequencer index (3 bits)  3C5h data
//   3C6h  DAC pixel mask (ANDed into every index entering the DAC)
//   3C7h  DAC read index (write) / DAC state (read: 0 after 3C8h, 3 after 3C7h)
//   3C8h  DAC write index
//   3C9h  DAC data: R, G, B, 6-bit values; a written triple reaches the DAC
//         entry when its third byte arrives, then the index advances
//   3CEh  Graphics Controller index (4 bits)  3CFh data
//   3D4h  CRT controller index (5 bits)  3D5h data
//   3DAh  Input Status 1 (read): bit 3 vertical retrace (lines 412-413),
//         bit 0 display disabled (dots 640-799 of a line and lines 400-448);
//         reading it puts the Attribute Controller flip-flop in the address
//         state
//
// Registers with a meaning here:
//   Sequencer  02h Map Mask (planes a CPU write reaches)
//              04h Memory Mode: bit 3 chain-4, bit 2 odd/even disable
//   Graphics   00h Set/Reset  01h Enable Set/Reset  02h Colour Compare
//              03h Data Rotate (bits 0-2 count, bits 3-4 logic function)
//              04h Read Map Select  05h Mode (bits 0-1 write mode, bit 3 read
//              mode, bit 4 host odd/even, bit 6 256-colour shift)
//              06h Miscellaneous (bit 0 graphics)  07h Colour Don't Care
//              08h Bit Mask
//   CRTC       01h Horizontal Display End (character clocks shown - 1)
//              07h Overflow (bit 1 VDE8, bit 4 LC8, bit 6 VDE9)
//              08h Preset Row Scan (bits 0-4) and byte panning (bits 5-6)
//              09h Maximum Scan Line: bits 0-4 scan lines per row - 1, bit 6
//              LC9, bit 7 scan doubling
//              0Ch/0Dh Start Address (latched at the start of line 412)
//              11h bit 7 write protection of 00h-07h (07h bit 4 excepted)
//              12h Vertical Display End  13h Offset (row pitch = 2 x Offset
//              address-counter units)
//              14h bit 6 double-word addressing (the address counter
//              reaches memory rotated left by 2), bit 5 count by 4
//              17h Mode Control: bit 0/1 row scan bit 0/1 on address bit
//              13/14 when clear, bit 3 count by 2, bit 5 address wrap
//              (word mode: counter bit 15, not 13, on address bit 0),
//              bit 6 byte mode (clear: word mode, counter rotated left by 1)
//              18h Line Compare (bits 0-7; 8 in 07h, 9 in 09h)
//   Attribute  00h-0Fh palette  10h Mode Control (bit 0 graphics, bit 5 pan
//              reset after line compare, bit 6 8-bit pixels, bit 7 P5/P4
//              from 14h)  11h overscan colour  12h colour plane enable
//              13h horizontal pixel panning  14h colour select
//
// Scan-out: each character clock fetches the four planes at one address;
// with 256-colour shift and 8-bit pixels that gives four pixels (each 4-bit
// half passing through the attribute palette, which is the identity after a
// BIOS mode set), in the 16-colour planar shift it gives eight pixels of
// which every second one is kept, so a frame is always 320 x 400. The
// alphanumeric (text) mode is not rendered: its lines show palette index 0.
// Lines past Vertical Display End, character clocks past Horizontal Display
// End and every line scanned while the Palette Address Source bit is clear
// show the overscan colour (AC 11h). Not modelled: the Sequencer's screen-off
// bit and reset register, 9-dot characters, the shift-interleave (CGA) mode;
// the CRTC's timing registers (the frame timing is fixed, see clock.h).
//
// CPU view: chain-4 sends offset o to plane o & 3 at plane offset o & ~3;
// odd/even (Memory Mode bit 2 clear) sends it to planes 0/2 or 1/3 at o & ~1.
//
// Mode sets clear all four planes (unless AL bit 7 asks to keep them); mode
// 03h then holds blank characters (20h, plane 0) with attribute 07h (plane 1)
// at the even offsets of the first 32 KB, as clearing B800:0000-7FFF leaves
// them, and loads DAC entries 0-3Fh with the EGA colours; mode 13h loads the
// BIOS's 256-colour default.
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

    // Port access at time `now` (3DAh depends on the beam position). What the
    // beam does at a dot (a line fetch, the start-address latch at a retrace
    // start) happens before a read at that dot, so a program that sees the
    // retrace begin is already too late for this frame's start address.
    uint8_t in8(uint16_t port, dots now);
    void out8(uint16_t port, uint8_t value);

    // CPU access to the A000h window through Map Mask / Read Map Select /
    // chain-4 / odd-even, with write modes 0-3, the Bit Mask and the latches.
    void write8(uint16_t offset, uint8_t value);
    uint8_t read8(uint16_t offset);

    // BIOS mode set (INT 10h, AH = 00h): the standard register set of mode
    // 13h or 03h, the default palette, memory cleared unless the caller set
    // AL bit 7.
    void set_mode(uint8_t mode, bool clear_memory = true);

    // Input Status 1 at time t, and the first dot after t at which it changes.
    uint8_t input_status1(dots t) const;
    dots next_status_change(dots t) const;

    // Scan-out: renders every scan line that starts in [from, to) with the
    // current state, latches the start address at each retrace start and hands
    // each completed frame to the sink. A line is never rendered twice: a
    // range that overlaps what was already scanned out continues after it.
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
    uint8_t dac_mask() const { return dac_mask_; }
    uint8_t misc_output() const { return misc_output_; }
    uint8_t mode() const { return mode_; }
    uint16_t latched_start_address() const { return latched_start_; }
    // The frame being scanned out (complete after each on_frame).
    const Frame& current_frame() const { return frame_; }

private:
    // vga.cpp: registers and memory.
    void write_attribute(uint8_t value);
    void write_crtc(uint8_t index, uint8_t value);
    void write_dac_data(uint8_t value);
    uint8_t read_dac_data();
    bool colour_ports_enabled() const { return misc_output_ & 0x01; }

    // vga_scanout.cpp.
    void beam_event(dots line_start);
    void start_frame();
    void step_row_counters(int previous_line);
    void scan_line(int line);
    void render_graphics_line(uint8_t* out);
    void rebuild_pixel_map();

    std::array<std::array<uint8_t, 65536>, 4> planes_{};
    std::array<uint8_t, 4> latches_{};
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
    std::array<uint8_t, 3> dac_pending_{};   // the triple being written
    uint8_t dac_state_ = 0;                  // 3C7h: 0 writing, 3 reading
    uint8_t mode_ = 0x03;

    // Scan-out state.
    dots next_line_start_ = 0;  // the first line start not yet processed
    uint16_t latched_start_ = 0;
    uint16_t row_address_ = 0;  // address counter at the start of the row
    uint8_t row_scan_ = 0;      // row scan counter
    bool second_of_double_ = false;  // scan doubling: the row's repeat line
    bool pan_suppressed_ = false;    // pixel panning off below the split
    // Plane byte -> DAC index for 8-bit pixels (attribute palette, colour
    // plane enable, pixel mask); rebuilt when one of them changes.
    std::array<uint8_t, 256> pixel_map_{};
    bool pixel_map_identity_ = true;
    bool pixel_map_dirty_ = true;
    Frame frame_;
};

}  // namespace pc
