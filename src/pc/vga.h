// The emulated VGA: four 64 KB planes, Sequencer, Graphics Controller, CRT
// controller, Attribute Controller, DAC and Input Status 1, and the scan-out
// that turns their state into pictures.
//
// The ports and registers are listed in vga_registers.h.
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
#include "timeline.h"
#include "vga_registers.h"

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

class Ports;

class Vga {
public:
    Vga();

    // Registers the card's ports (3C0h-3CFh, 3D4h, 3D5h, 3DAh) in the
    // machine's table. A read of Input Status 1 is a poll: one that finds
    // nothing new lets the clock run to the beam's next change.
    void attach(Ports& ports, Timeline& time);

    // A port read at time `now` (3DAh depends on the beam position). What the
    // beam does at a dot (a line fetch, the start-address latch at a retrace
    // start) happens before a read at that dot, so a program that sees the
    // retrace begin is already too late for this frame's start address.
    // Writes reach the card only through the handlers attach registers.
    uint8_t in8(uint16_t port, dots now);

    // CPU access to the A000h window through Map Mask / Read Map Select /
    // chain-4 / odd-even, with write modes 0-3, the Bit Mask and the latches.
    void write8(uint16_t offset, uint8_t value) {
        ++cpu_accesses_.byte_writes;
        if (!plain_planar_writes_) return write8_routed(offset, value);
        // Planar memory, write mode 0 with nothing between the CPU's byte and
        // the planes: each plane the Map Mask enables takes the byte.
        const uint8_t planes = seq_[vga_registers::kMapMask];
        if (planes & 1) planes_[0][offset] = value;
        if (planes & 2) planes_[1][offset] = value;
        if (planes & 4) planes_[2][offset] = value;
        if (planes & 8) planes_[3][offset] = value;
    }
    // OUT DX, AX to the Sequencer's or the Graphics Controller's index port:
    // the index, then the register's new value.
    void write_sequencer_word(uint16_t value) {
        write_sequencer_index(uint8_t(value));
        write_sequencer_data(uint8_t(value >> 8));
    }
    void write_graphics_word(uint16_t value) {
        write_graphics_index(uint8_t(value));
        write_graphics_data(uint8_t(value >> 8));
    }
    uint8_t read8(uint16_t offset) {
        ++cpu_accesses_.byte_reads;
        if (!plain_planar_reads_) return read8_routed(offset);
        // Neither chain-4 nor odd/even, read mode 0: the latches take the
        // four planes' bytes at the offset, the CPU Read Map Select's.
        for (int p = 0; p < 4; ++p) latches_[p] = planes_[p][offset];
        return latches_[gc_[vga_registers::kReadMapSelect] & 3];
    }
    // REP MOVSB / STOSB / STOSW into the window from `offset` on: the same as
    // `count` bytes (or words, low byte first) through write8 in turn.
    void write_block(uint16_t offset, const uint8_t* data, uint16_t count);
    void fill_block(uint16_t offset, uint8_t value, uint16_t count);
    void fill_block16(uint16_t offset, uint16_t value, uint16_t count);

    // BIOS mode set (INT 10h, AH = 00h): the standard register set of mode
    // 13h or 03h, the default palette, memory cleared unless the caller set
    // AL bit 7.
    void set_mode(uint8_t mode, bool clear_memory = true);

    // Input Status 1 at time t, and the first dot after t at which it changes.
    uint8_t input_status1(dots t) const;
    dots next_status_change(dots t) const;

    // A read of 3DAh through the port table, on `time` (the one the card is
    // attached to), is a poll (timeline.h's StatusPoll, for a status that is
    // the beam's alone): a read that would find the value the previous one
    // found lets the clock run to the next change first.
    uint8_t poll_input_status1(Timeline& time) {
        // As a program waits on the port: the last read found the status
        // that holds until its span ends, so the clock runs to that end,
        // where the read finds the next span. On the way nothing but the
        // clock has work (the beam none at that dot either).
        const dots t = poll_until_;
        if (time.now() < t && time.move_quietly_forward(t)) {
            attr_flipflop_data_ = false;
            const StatusStep& next = status_steps_[poll_index_];
            poll_index_ = next.next;
            poll_until_ = t + next.length;
            return next.value;
        }
        return poll_input_status1_in_full(time);
    }
    // The spans of Input Status 1 in a frame, in order (vga_scanout.cpp).
    struct alignas(8) StatusStep {
        uint16_t length;  // dots
        uint16_t next;    // the index of the span after it
        uint8_t value;
    };
    static constexpr uint32_t kStatusSpans = 2 * kActiveLines + 2;

    // Scan-out: renders every scan line that starts in [from, to) with the
    // current state, latches the start address at each retrace start and hands
    // each completed frame to the sink. A line is never rendered twice: a
    // range that overlaps what was already scanned out continues after it.
    void advance(dots from, dots to) {
        if (to > next_event_) scan_out(from, to);
    }
    // The first dot at which the beam has work not yet done: a line to draw,
    // a frame to hand over, a start address to latch.
    dots next_beam_event() const { return next_event_; }
    std::function<void(const Frame&)> on_frame;
    // False: the scan-out draws no pixels (nobody looks at them; a frame's
    // pixels then stay as they were) and has no work on the lines of the
    // active display, only the frame hand-over and the start-address latch.
    // Switched on again, the beam draws the frame it is in from its line 0
    // (between two frames: the next one, as ever; a line that went by
    // undrawn is drawn at the beam's next step, with the registers as they
    // are then).
    void set_pictures_seen(bool seen);

    // The CPU's accesses to the A000h window so far, as the program makes
    // them: single bytes, and the bytes of block moves and fills (which a
    // 16-bit card takes a word at a time). Counted for the bus estimate
    // (bench/bus_count.cpp); nothing depends on them.
    struct CpuAccesses {
        uint64_t byte_reads = 0;
        uint64_t byte_writes = 0;
        uint64_t block_bytes = 0;
    };
    const CpuAccesses& cpu_accesses() const { return cpu_accesses_; }

    // Direct looks for tests and front ends.
    uint8_t plane_byte(int plane, uint16_t offset) const { return planes_[plane][offset]; }
    void set_plane_byte(int plane, uint16_t offset, uint8_t v) { planes_[plane][offset] = v; }
    uint8_t seq(uint8_t index) const { return seq_[index & 7]; }
    uint8_t crtc(uint8_t index) const { return crtc_[index % 25]; }
    uint8_t attr(uint8_t index) const { return attr_[index & 31]; }
    uint8_t attr_address() const { return attr_address_; }
    bool attr_flipflop_data() const { return attr_flipflop_data_; }
    const std::array<uint8_t, 768>& dac() const { return dac_; }
    uint8_t dac_mask() const { return dac_mask_; }
    uint8_t mode() const { return mode_; }
    uint16_t latched_start_address() const { return latched_start_; }

private:
    // vga.cpp: registers and memory.
    struct WriteTarget {
        uint8_t planes;    // the planes a CPU write at the offset reaches
        uint16_t address;  // the address within each plane
    };
    WriteTarget write_target(uint16_t offset) const;
    bool writes_are_plain() const;
    void update_cpu_view();
    void write8_routed(uint16_t offset, uint8_t value);
    uint8_t read8_routed(uint16_t offset);
    void write_through_logic(WriteTarget t, uint8_t value);
    template <typename Source>
    void write_run(uint16_t offset, uint32_t count, const Source& source);
    // The write side of each port.
    template <void (Vga::*Write)(uint8_t)>
    void decode_write(Ports& ports, uint16_t port);
    void write_attribute(uint8_t value);
    void write_misc_output(uint8_t value);
    void write_sequencer_index(uint8_t value) { seq_index_ = value & vga_registers::kSequencerIndexBits; }
    void write_sequencer_data(uint8_t value) {
        if (seq_index_ >= vga_registers::kSequencerRegisters) return;
        seq_[seq_index_] = value;
        if (seq_index_ == vga_registers::kMemoryMode) update_cpu_view();
    }
    void write_dac_mask(uint8_t value);
    void write_dac_read_index(uint8_t value);
    void write_dac_write_index(uint8_t value);
    void write_dac_data(uint8_t value);
    void write_dac_block(const uint8_t* data, uint16_t count);
    void write_graphics_index(uint8_t value) { gc_index_ = value & vga_registers::kGraphicsIndexBits; }
    void write_graphics_data(uint8_t value) {
        using namespace vga_registers;
        if (gc_index_ >= kGraphicsRegisters) return;
        gc_[gc_index_] = value;
        constexpr uint16_t kWriteRegisters =
            1u << kEnableSetReset | 1u << kDataRotate | 1u << kGraphicsMode | 1u << kBitMask;
        if (kWriteRegisters & (1u << gc_index_)) update_cpu_view();
    }
    void write_crtc_index(uint8_t value);
    void write_crtc_data(uint8_t value);
    void write_crtc(uint8_t index, uint8_t value);
    uint8_t read_dac_data();
    bool colour_ports_enabled() const { return misc_output_ & vga_registers::kColourAddressing; }

    uint8_t read_input_status1(dots now);

    // vga_scanout.cpp.
    // Input Status 1 holds `value` from dot `from` until dot `until`. Over a
    // frame it runs through a fixed sequence of spans; `index` is this one's
    // place in it.
    struct StatusSpan {
        dots from, until;
        uint8_t value;
        uint16_t index;
    };
    void attach_status_port(Ports& ports);
    uint8_t poll_input_status1_in_full(Timeline& time);
    void step_status_span() const;
    const StatusSpan& status_span(dots t) const;
    const StatusSpan& find_status_span(dots t) const;
    void scan_out(dots from, dots to);
    dots event_line_from(dots t) const;
    void beam_event(dots line_start);
    void start_frame();
    void step_row_counters(int previous_line);
    void scan_line(int line);
    // A graphics line: its format read from the registers, the fast whole-
    // line reads of the 256-colour modes, or fetch, shift and output.
    struct LineFormat;
    void render_graphics_line(uint8_t* out);
    LineFormat line_format() const;
    bool render_plain_256_line(const LineFormat& f, uint8_t* out);
    void fetch_addresses(const LineFormat& f, int fetch, uint16_t* address) const;
    void shift_pixels(const LineFormat& f, const uint16_t* address, int fetch, uint8_t* wide) const;
    void output_pixels(const LineFormat& f, const uint8_t* wide, uint8_t* out) const;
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
    uint8_t dac_write_entry_ = 0, dac_write_component_ = 0;  // 3C8h's index, 3C9h's next byte of it
    uint16_t dac_read_ = 0;                                  // index * 3 + component
    std::array<uint8_t, 3> dac_pending_{};                   // the triple being written
    uint8_t dac_state_ = 0;                                  // 3C7h: 0 writing, 3 reading
    uint8_t mode_ = 0x03;
    // The CPU's writes go straight to the planes the Map Mask enables:
    // neither chain-4 nor odd/even, write mode 0 with no set/reset, rotation,
    // logic function or bit mask (from Memory Mode and the Graphics
    // Controller, kept up to date as they change).
    bool plain_planar_writes_ = false;
    // The CPU's reads: neither chain-4 nor host odd/even, read mode 0.
    bool plain_planar_reads_ = false;
    Timeline* time_ = nullptr;
    // The last one looked up; at first the shown part of line 0 of frame 1.
    mutable StatusSpan status_span_{0, kActiveDotsPerLine, 0, 0};
    // The poll of 3DAh (see timeline.h's StatusPoll): the end of the span the
    // last read found (0 when it found FFh, or the colour ports went off
    // since: then poll_found_until_ keeps it) and the place in the frame of
    // the span after it.
    dots poll_until_ = 0;
    uint16_t poll_index_ = 0;
    dots poll_found_until_ = 0;
    static const std::array<StatusStep, kStatusSpans> status_steps_;

    // Scan-out state.
    dots next_event_ = 0;  // the start of the first line with work not yet done
    uint16_t latched_start_ = 0;
    uint16_t row_address_ = 0;       // address counter at the start of the row
    uint8_t row_scan_ = 0;           // row scan counter
    bool second_of_double_ = false;  // scan doubling: the row's repeat line
    bool pan_suppressed_ = false;    // pixel panning off below the split
    // Plane byte -> DAC index for 8-bit pixels (attribute palette, colour
    // plane enable, pixel mask); rebuilt when one of them changes.
    std::array<uint8_t, 256> pixel_map_{};
    bool pixel_map_identity_ = true;
    bool pixel_map_dirty_ = true;
    Frame frame_;
    bool pictures_seen_ = true;
    CpuAccesses cpu_accesses_;
};

}  // namespace pc
