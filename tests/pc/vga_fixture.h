// A VGA on a test bench: a clock the test moves by hand, the frames it
// scans out, and register access the way a program does it: writes through
// a port table holding the card's own registrations (Vga::attach), as the
// machine wires it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "pc/ports.h"
#include "pc/timeline.h"
#include "pc/vga.h"

namespace vga_test {

constexpr uint16_t kAttr = 0x3C0, kAttrRead = 0x3C1, kMiscWrite = 0x3C2, kSeq = 0x3C4, kDacMask = 0x3C6,
                   kDacReadIndex = 0x3C7, kDacWriteIndex = 0x3C8, kDacData = 0x3C9, kMiscRead = 0x3CC, kGc = 0x3CE,
                   kCrtc = 0x3D4, kStatus1 = 0x3DA;

// Dot at which `line` of frame `frame` (1 = the first) begins.
constexpr pc::dots line_start(uint64_t frame, uint32_t line) {
    return (frame - 1) * pc::kDotsPerFrame + pc::dots(line) * pc::kDotsPerLine;
}

struct VgaBench : pc::Timeline {
    pc::Ports ports;
    pc::Vga vga;
    std::vector<pc::Frame> frames;

    VgaBench() {
        vga.attach(ports, *this);
        vga.on_frame = [this](const pc::Frame& f) { frames.push_back(f); };
    }
    VgaBench(const VgaBench&) = delete;
    VgaBench& operator=(const VgaBench&) = delete;
    // The machine's contract: the beam catches up before time moves on.
    void run_to(pc::dots t) {
        vga.advance(now_, t);
        now_ = t;
    }
    // A read at the bench's time; 3DAh without the poll's wait (the test
    // moves the clock itself).
    uint8_t in(uint16_t port) { return vga.in8(port, now_); }
    void out(uint16_t port, uint8_t v) { ports.out8(port, v); }
    void set(uint16_t index_port, uint8_t index, uint8_t value) {
        out(index_port, index);
        out(uint16_t(index_port + 1), value);
    }
    uint8_t get(uint16_t index_port, uint8_t index) {
        out(index_port, index);
        return in(uint16_t(index_port + 1));
    }
    void modify(uint16_t index_port, uint8_t index, uint8_t and_mask, uint8_t or_mask) {
        set(index_port, index, uint8_t((get(index_port, index) & and_mask) | or_mask));
    }
    // Attribute Controller register write, flip-flop reset first.
    void set_attr(uint8_t index_with_pas, uint8_t value) {
        in(kStatus1);
        out(kAttr, index_with_pas);
        out(kAttr, value);
    }
    void set_start_address(uint16_t a) {
        set(kCrtc, 0x0C, uint8_t(a >> 8));
        set(kCrtc, 0x0D, uint8_t(a));
    }
    const pc::Frame* frame(uint64_t number) const {
        for (const auto& f : frames)
            if (f.number == number) return &f;
        return nullptr;
    }
    const uint8_t* line(uint64_t number, int scan_line) const {
        const pc::Frame* f = frame(number);
        return f ? f->pixels.data() + scan_line * pc::Frame::kWidth : nullptr;
    }

    // From mode 13h to the unchained 320 x 400 split mode, register by
    // register as the intro's set-up does it (line compare 160).
    void enter_split_mode() {
        modify(kSeq, 0x04, 0xF7, 0x04);
        modify(kGc, 0x05, 0xEF, 0x00);
        modify(kGc, 0x06, 0xFD, 0x00);
        modify(kCrtc, 0x09, 0x70, 0x00);
        modify(kCrtc, 0x14, 0xBF, 0x00);
        modify(kCrtc, 0x17, 0xFF, 0x43);
        modify(kCrtc, 0x11, 0x5F, 0x00);
        modify(kCrtc, 0x04, 0xFF, 0x01);
        modify(kCrtc, 0x07, 0xEF, 0x00);
        modify(kCrtc, 0x09, 0xBF, 0x00);
        set(kCrtc, 0x18, 0xA0);
    }

    // Every plane byte different from its neighbours, so a row's 320 pixels
    // tell where in memory they came from.
    void fill_planes_with_pattern() {
        for (int p = 0; p < 4; ++p)
            for (uint32_t o = 0; o < 65536; ++o)
                vga.set_plane_byte(p, uint16_t(o), uint8_t((o * 2654435761u >> 11) ^ (o >> 5) ^ (p * 0x5B)));
    }

private:
    void catch_up(pc::dots t) override { run_to(t); }
};

// What a 256-colour line fetched from consecutive plane offsets (byte
// addressing) shows: pixel 4j + p is plane p at a + j.
inline std::array<uint8_t, 320> byte_mode_row(const pc::Vga& v, uint16_t a) {
    std::array<uint8_t, 320> row{};
    for (int j = 0; j < 80; ++j)
        for (int p = 0; p < 4; ++p) row[size_t(4 * j + p)] = v.plane_byte(p, uint16_t(a + j));
    return row;
}

inline bool line_equals(const uint8_t* line, const std::array<uint8_t, 320>& row) {
    return line && std::equal(row.begin(), row.end(), line);
}

}  // namespace vga_test
