// The VGA's beam: Input Status 1 timing and the scanned-out pictures.
#include <gtest/gtest.h>

#include <algorithm>

#include "vga_fixture.h"

namespace {

using namespace vga_test;
using pc::dots;
using pc::kDotsPerFrame;
using pc::kDotsPerLine;

// ------------------------------------------------------------------ Input Status 1

TEST(VgaStatus, BitsFollowTheBeam) {
    pc::Vga v;
    struct Case {
        uint32_t line, dot;
        uint8_t expected;
    };
    const Case cases[] = {
        {0, 0, 0x00},     {0, 639, 0x00},   {0, 640, 0x01},   {0, 799, 0x01},   {1, 0, 0x00},
        {399, 639, 0x00}, {399, 640, 0x01}, {400, 0, 0x01},   {411, 799, 0x01}, {412, 0, 0x09},
        {413, 799, 0x09}, {414, 0, 0x01},   {448, 799, 0x01},
    };
    for (uint64_t frame : {1u, 5u})
        for (const Case& c : cases)
            EXPECT_EQ(v.input_status1(line_start(frame, c.line) + c.dot), c.expected)
                << "frame " << frame << " line " << c.line << " dot " << c.dot;
    EXPECT_EQ(v.input_status1(line_start(2, 0)), 0x00);
}

TEST(VgaStatus, NextChangeIsTheFirstLaterDotWithAnotherValue) {
    pc::Vga v;
    const dots base = 3 * kDotsPerFrame;
    std::vector<dots> probes;
    for (uint32_t line : {0u, 1u, 200u, 398u, 399u, 400u, 405u, 411u, 412u, 413u, 414u, 448u})
        for (uint32_t dot : {0u, 1u, 639u, 640u, 641u, 799u}) probes.push_back(base + line * kDotsPerLine + dot);
    for (dots t : probes) {
        const uint8_t now = v.input_status1(t);
        dots expected = t + 1;
        while (v.input_status1(expected) == now) ++expected;
        EXPECT_EQ(v.next_status_change(t), expected)
            << "at line " << (t - base) / kDotsPerLine << " dot " << (t - base) % kDotsPerLine;
    }
}

// A program that waits on the port sees every change: walking from change to
// change over three frames (each span found from the one before) gives what
// a look at the same dots from elsewhere in time gives.
TEST(VgaStatus, WalkingFromChangeToChangeAgreesWithLooksFromAfar) {
    pc::Vga walker, looker;
    // A look at a later dot first, so the look at `t` cannot start from
    // the span just before it.
    auto look = [&](dots t) {
        looker.input_status1(t + 50 * kDotsPerFrame + 3);
        return std::pair{looker.input_status1(t), looker.next_status_change(t)};
    };
    int changes = 0;
    for (dots t = 0; t <= 3 * kDotsPerFrame; ++changes) {
        const uint8_t value = walker.input_status1(t);
        const dots next = walker.next_status_change(t);
        for (dots probe : {t, next - 1}) {
            const auto [v, n] = look(probe);
            ASSERT_EQ(value, v) << "line " << probe % kDotsPerFrame / kDotsPerLine << " dot " << probe % kDotsPerLine;
            ASSERT_EQ(next, n) << "line " << probe % kDotsPerFrame / kDotsPerLine << " dot " << probe % kDotsPerLine;
        }
        t = next;
    }
    // Per frame: 400 shown parts, 399 short blanks, the blank down to the
    // retrace, the retrace, the blank after it.
    EXPECT_EQ(changes, 3 * 802 + 1);
}

// ------------------------------------------------------------------ split mode

class SplitScreen : public ::testing::Test {
protected:
    void SetUp() override {
        b.vga.set_mode(0x13);
        b.run_to(line_start(1, 420));  // after the first latch
        b.enter_split_mode();
        b.fill_planes_with_pattern();
    }
    VgaBench b;
};

TEST_F(SplitScreen, UpperAreaFromStartAddressLowerAreaFromZero) {
    constexpr uint16_t kTop = 300;
    b.set_start_address(kTop * 80);
    b.run_to(line_start(3, 401));  // latched in frame 2's retrace, shown in 3
    ASSERT_NE(b.frame(3), nullptr);
    for (int s : {0, 1, 100, 159, 160})
        EXPECT_TRUE(line_equals(b.line(3, s), byte_mode_row(b.vga, uint16_t((kTop + s) * 80)))) << s;
    for (int s : {161, 162, 300, 399})
        EXPECT_TRUE(line_equals(b.line(3, s), byte_mode_row(b.vga, uint16_t((s - 161) * 80)))) << s;
}

TEST_F(SplitScreen, LineCompareIsTenBitsAndOffsetSetsThePitch) {
    struct Case {
        uint8_t offset;
        uint16_t line_compare;
    };
    const Case cases[] = {{0x28, 160}, {0x50, 160}, {0x14, 300}, {0x28, 0x105}, {0x28, 0x3FF}};
    uint64_t frame = 2;
    for (const Case& c : cases) {
        b.set(kCrtc, 0x13, c.offset);
        b.set(kCrtc, 0x18, uint8_t(c.line_compare));
        b.modify(kCrtc, 0x07, 0xEF, uint8_t((c.line_compare >> 8 & 1) << 4));
        b.modify(kCrtc, 0x09, 0xBF, uint8_t((c.line_compare >> 9 & 1) << 6));
        b.run_to(line_start(frame, 401));
        const uint16_t pitch = uint16_t(2 * c.offset);
        for (int s : {0, 1, 37, 159, 160, 161, 162, 260, 299, 300, 301, 399}) {
            const uint16_t expected =
                s <= c.line_compare ? uint16_t(s * pitch) : uint16_t((s - c.line_compare - 1) * pitch);
            EXPECT_TRUE(line_equals(b.line(frame, s), byte_mode_row(b.vga, expected)))
                << "offset " << int(c.offset) << " LC " << c.line_compare << " line " << s;
        }
        b.run_to(line_start(++frame, 0) - 10 * kDotsPerLine);
    }
}

TEST_F(SplitScreen, StartAddressLatchesAtTheStartOfVerticalRetrace) {
    // Written during frame 2's active display: latched at its line 412,
    // shown in frame 3.
    b.run_to(line_start(2, 100));
    b.set_start_address(80 * 10);
    b.run_to(line_start(2, 412) - 1);  // the last dot before the retrace
    b.set_start_address(80 * 20);
    // At the dot the retrace begins a program sees bit 3 and writes at once:
    // too late for this retrace.
    b.run_to(line_start(2, 412));
    ASSERT_EQ(b.in(kStatus1)&0x08, 0x08);
    b.set_start_address(80 * 30);
    b.run_to(line_start(3, 300));
    b.set_start_address(80 * 40);
    b.run_to(line_start(5, 401));

    auto top_row = [&](uint64_t frame) {
        for (uint16_t row = 0; row < 60; ++row)
            if (line_equals(b.line(frame, 0), byte_mode_row(b.vga, uint16_t(row * 80)))) return int(row);
        return -1;
    };
    EXPECT_EQ(top_row(2), 0);
    EXPECT_EQ(top_row(3), 20);
    EXPECT_EQ(top_row(4), 40);  // 30 was overwritten before frame 3's retrace
    EXPECT_EQ(b.vga.latched_start_address(), 80 * 40);
}

TEST_F(SplitScreen, BlankedFrameShowsTheOverscanColour) {
    b.in(kStatus1);
    b.out(kAttr, b.in(kAttr) & ~0x20);  // Palette Address Source off
    b.run_to(line_start(2, 401));
    const pc::Frame* f = b.frame(2);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(std::all_of(f->pixels.begin(), f->pixels.end(), [](uint8_t p) { return p == 0; }));

    b.set_attr(0x11, 0x2C);  // overscan colour 2Ch, PAS still clear
    b.run_to(line_start(3, 401));
    f = b.frame(3);
    EXPECT_TRUE(std::all_of(f->pixels.begin(), f->pixels.end(), [](uint8_t p) { return p == 0x2C; }));

    b.in(kStatus1);
    b.out(kAttr, 0x20);  // display on again
    b.run_to(line_start(4, 401));
    EXPECT_TRUE(line_equals(b.line(4, 200), byte_mode_row(b.vga, (200 - 161) * 80)));
}

TEST_F(SplitScreen, BlankingTakesEffectAtTheNextLine) {
    b.run_to(line_start(2, 100) + 5);
    b.in(kStatus1);
    b.out(kAttr, 0x00);
    b.run_to(line_start(2, 401));
    EXPECT_TRUE(line_equals(b.line(2, 100), byte_mode_row(b.vga, 100 * 80)));
    const uint8_t* l101 = b.line(2, 101);
    EXPECT_TRUE(std::all_of(l101, l101 + 320, [](uint8_t p) { return p == 0; }));
}

TEST_F(SplitScreen, PixelMaskAndAttributePaletteShapeTheIndices) {
    b.out(kDacMask, 0x0F);
    b.run_to(line_start(2, 401));
    auto row = byte_mode_row(b.vga, 5 * 80);
    for (auto& p : row) p &= 0x0F;
    EXPECT_TRUE(line_equals(b.line(2, 5), row));

    // 8-bit pixels: each half passes the attribute palette's low four bits.
    b.out(kDacMask, 0xFF);
    b.in(kStatus1);
    b.out(kAttr, 0x01);  // palette register 1, PAS clear to write it
    b.out(kAttr, 0x3E);
    b.out(kAttr, 0x20);
    b.run_to(line_start(3, 401));
    row = byte_mode_row(b.vga, 5 * 80);
    for (auto& p : row) {
        const uint8_t hi = (p >> 4) == 1 ? 0x0E : (p >> 4), lo = (p & 15) == 1 ? 0x0E : (p & 15);
        p = uint8_t(hi << 4 | lo);
    }
    EXPECT_TRUE(line_equals(b.line(3, 5), row));
}

TEST_F(SplitScreen, MaximumScanLineAndScanDoublingRepeatRows) {
    struct Case {
        uint8_t max_scan_line;  // CRTC 09h without the line-compare bit
        int lines_per_row;
    };
    const Case cases[] = {{0x00, 1}, {0x01, 2}, {0x80, 2}, {0x03, 4}, {0x81, 4}};
    uint64_t frame = 2;
    for (const Case& c : cases) {
        b.set(kCrtc, 0x09, c.max_scan_line);
        b.run_to(line_start(frame, 401));
        for (int s : {0, 1, 2, 3, 4, 7, 8, 100, 160})
            EXPECT_TRUE(line_equals(b.line(frame, s), byte_mode_row(b.vga, uint16_t(s / c.lines_per_row * 80))))
                << "09h=" << int(c.max_scan_line) << " line " << s;
        // Below the split the rows start over at their first scan line.
        for (int s : {161, 162, 165})
            EXPECT_TRUE(line_equals(b.line(frame, s), byte_mode_row(b.vga, uint16_t((s - 161) / c.lines_per_row * 80))))
                << "09h=" << int(c.max_scan_line) << " line " << s;
        b.run_to(line_start(++frame, 0) - 10 * kDotsPerLine);
    }
}

TEST_F(SplitScreen, WordAndDoubleWordAddressingRotateTheCounter) {
    struct Case {
        uint8_t mode_control, underline;
        int stride;
    };
    const Case cases[] = {{0xE3, 0x00, 1}, {0xA3, 0x00, 2}, {0xA3, 0x40, 4}, {0xE3, 0x40, 4}};
    uint64_t frame = 2;
    for (const Case& c : cases) {
        b.set(kCrtc, 0x17, c.mode_control);
        b.set(kCrtc, 0x14, c.underline);
        b.run_to(line_start(frame, 401));
        const uint8_t* line = b.line(frame, 1);  // address counter 80 there
        ASSERT_NE(line, nullptr);
        for (int j = 0; j < 80; ++j)
            for (int p = 0; p < 4; ++p)
                ASSERT_EQ(line[4 * j + p], b.vga.plane_byte(p, uint16_t((80 + j) * c.stride)))
                    << "17h=" << int(c.mode_control) << " 14h=" << int(c.underline) << " clock " << j;
        b.run_to(line_start(++frame, 0) - 10 * kDotsPerLine);
    }
    // Word mode puts counter bit 13 (or 15 with 17h bit 5) on address bit 0.
    b.set(kCrtc, 0x14, 0x00);
    b.set_start_address(0x2000);
    for (uint8_t mode_control : {0x83, 0xA3}) {
        b.set(kCrtc, 0x17, mode_control);
        b.run_to(line_start(++frame, 401));
        const uint16_t expected = mode_control == 0x83 ? 0x4003 : 0x4002;  // counter 2001h
        EXPECT_EQ(b.line(frame, 0)[4 + 2], b.vga.plane_byte(2, expected)) << int(mode_control);
        b.run_to(line_start(frame + 1, 0) - 10 * kDotsPerLine);
    }
}

TEST_F(SplitScreen, PixelPanningShiftsTheUpperAreaOnly) {
    b.set_attr(0x33, 0x02);  // pan 2 dots = 1 pixel in 8-bit mode
    b.set_attr(0x30, 0x61);  // 10h: 8-bit pixels, pan reset at the split
    b.run_to(line_start(2, 401));
    const auto row = byte_mode_row(b.vga, 10 * 80);
    const auto next = byte_mode_row(b.vga, 10 * 80 + 1);
    const uint8_t* l = b.line(2, 10);
    EXPECT_TRUE(std::equal(row.begin() + 1, row.end(), l));
    EXPECT_EQ(l[319], next[316]);
    EXPECT_TRUE(line_equals(b.line(2, 170), byte_mode_row(b.vga, 9 * 80)));
}

TEST_F(SplitScreen, WithoutThe256ColourShiftThePlanesAreReadBitwise) {
    // 16-colour planar shift: pixel i of a character clock takes bit 7 - i of
    // each plane; the frame keeps every second of the 640 pixels.
    b.modify(kGc, 0x05, 0xBF, 0x00);
    b.set_attr(0x30, 0x01);  // graphics, 4-bit pixels
    const uint8_t bits[4] = {0x81, 0x20, 0xA0, 0x03};
    for (int p = 0; p < 4; ++p) b.vga.set_plane_byte(p, 0, bits[p]);
    b.run_to(line_start(2, 401));
    const uint8_t* l = b.line(2, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l[0], 0x05);  // bit 7: planes 0 and 2
    EXPECT_EQ(l[1], 0x06);  // bit 5: planes 1 and 2
    EXPECT_EQ(l[2], 0x00);  // bit 3
    EXPECT_EQ(l[3], 0x08);  // bit 1: plane 3
}

// ------------------------------------------------------------------ frames

TEST(VgaFrames, NumberedFromOneWithTheDacAtTheEndOfActiveDisplay) {
    VgaBench b;
    b.vga.set_mode(0x13);
    const uint8_t red78 = b.vga.dac()[78 * 3];
    b.run_to(line_start(1, 399) + 1);
    b.out(kDacWriteIndex, 77);
    for (uint8_t v : {1, 2, 3}) b.out(kDacData, v);
    b.run_to(line_start(1, 401));
    for (uint8_t v : {4, 5, 6}) b.out(kDacData, v);  // entry 78, after frame 1
    b.run_to(line_start(3, 0));
    ASSERT_EQ(b.frames.size(), 2u);
    EXPECT_EQ(b.frames[0].number, 1u);
    EXPECT_EQ(b.frames[1].number, 2u);
    EXPECT_EQ(b.frames[0].dac[77 * 3], 1);
    EXPECT_EQ(b.frames[0].dac[78 * 3], red78);
    EXPECT_EQ(b.frames[1].dac[78 * 3], 4);
}

// Nobody looking at the pictures changes nothing else: the frames come at
// the same dots with the same numbers and DACs, the start address latches at
// the same retraces; only the pixels are not drawn. Pictures asked for again
// between two frames come from the next one on.
TEST(VgaFrames, ABeamThatDrawsNoPicturesKeepsEveryOtherEvent) {
    VgaBench drawing, blind;
    blind.vga.set_pictures_seen(false);
    for (VgaBench* b : {&drawing, &blind}) {
        b->vga.set_mode(0x13);
        for (int p = 0; p < 4; ++p)
            for (uint32_t o = 0; o < 65536; ++o) b->vga.set_plane_byte(p, uint16_t(o), uint8_t(o * 3 + p));
    }
    // Steps that end just before, at and just after the hand-over and the
    // latch, with DAC and start-address writes between them.
    std::vector<dots> steps;
    for (uint64_t frame = 1; frame <= 3; ++frame)
        for (uint32_t line : {0u, 200u, 399u, 400u, 401u, 411u, 412u, 413u, 448u})
            for (dots t : {line_start(frame, line) - 1, line_start(frame, line), line_start(frame, line) + 1})
                if (t != ~dots(0)) steps.push_back(t);
    uint8_t n = 0;
    for (dots t : steps) {
        ++n;
        for (VgaBench* b : {&drawing, &blind}) {
            b->run_to(t);
            b->out(kDacWriteIndex, n);
            b->out(kDacData, n);
            b->out(kDacData, uint8_t(n / 2));
            b->out(kDacData, uint8_t(n / 3));
            b->set_start_address(uint16_t(n * 80));
        }
        ASSERT_EQ(blind.frames.size(), drawing.frames.size()) << "at dot " << t;
        ASSERT_EQ(blind.vga.latched_start_address(), drawing.vga.latched_start_address()) << "at dot " << t;
    }
    ASSERT_EQ(drawing.frames.size(), 3u);
    for (size_t i = 0; i < drawing.frames.size(); ++i) {
        EXPECT_EQ(blind.frames[i].number, drawing.frames[i].number);
        EXPECT_TRUE(blind.frames[i].dac == drawing.frames[i].dac) << "frame " << i + 1;
        EXPECT_TRUE(std::all_of(blind.frames[i].pixels.begin(), blind.frames[i].pixels.end(),
                                [](uint8_t p) { return p == 0; }));
    }

    blind.vga.set_pictures_seen(true);
    drawing.run_to(line_start(5, 401));
    blind.run_to(line_start(5, 401));
    ASSERT_EQ(blind.frames.size(), 5u);
    EXPECT_TRUE(blind.frames[3].pixels == drawing.frames[3].pixels);
    EXPECT_TRUE(blind.frames[4].pixels == drawing.frames[4].pixels);
    EXPECT_FALSE(
        std::all_of(blind.frames[4].pixels.begin(), blind.frames[4].pixels.end(), [](uint8_t p) { return p == 0; }));
}

TEST(VgaFrames, AdvanceNeverRendersALineTwice) {
    VgaBench b;
    b.vga.set_mode(0x13);
    b.run_to(kDotsPerFrame * 2);
    b.vga.advance(0, kDotsPerFrame * 3);  // overlaps what is done
    ASSERT_EQ(b.frames.size(), 3u);
    EXPECT_EQ(b.frames[2].number, 3u);
}

TEST(VgaFrames, Mode13hShowsEachRowOnTwoScanLines) {
    VgaBench b;
    b.vga.set_mode(0x13);
    for (int y : {0, 1, 99, 199})
        for (int x = 0; x < 320; ++x) b.vga.write8(uint16_t(y * 320 + x), uint8_t(x + y));
    b.run_to(line_start(1, 401));
    for (int y : {0, 1, 99, 199})
        for (int s : {2 * y, 2 * y + 1}) {
            const uint8_t* l = b.line(1, s);
            ASSERT_NE(l, nullptr);
            for (int x = 0; x < 320; ++x) ASSERT_EQ(l[x], uint8_t(x + y)) << "row " << y << " line " << s;
        }
    const uint8_t* l = b.line(1, 4);  // row 2 was not written
    EXPECT_TRUE(std::all_of(l, l + 320, [](uint8_t p) { return p == 0; }));
}

TEST(VgaModeSet, Mode13hClearsMemoryAndLoadsTheDefaultPalette) {
    pc::Vga v;
    for (int p = 0; p < 4; ++p) v.set_plane_byte(p, uint16_t(1000 * p + 3), 0x99);
    v.set_mode(0x13);
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 0; o < 65536; ++o) ASSERT_EQ(v.plane_byte(p, uint16_t(o)), 0) << p << " " << o;
    struct Entry {
        int index;
        uint8_t r, g, b;
    };
    const Entry known[] = {
        {0, 0, 0, 0},     {1, 0, 0, 42},    {6, 42, 21, 0},   {7, 42, 42, 42},  {8, 21, 21, 21},
        {15, 63, 63, 63}, {16, 0, 0, 0},    {23, 24, 24, 24}, {31, 63, 63, 63}, {32, 0, 0, 63},
        {36, 63, 0, 63},  {40, 63, 0, 0},   {44, 63, 63, 0},  {48, 0, 63, 0},   {52, 0, 63, 63},
        {55, 0, 16, 63},  {56, 31, 31, 63}, {104, 0, 0, 28},  {176, 0, 0, 16},  {248, 0, 0, 0},
    };
    for (const Entry& e : known) {
        EXPECT_EQ(v.dac()[e.index * 3 + 0], e.r) << e.index;
        EXPECT_EQ(v.dac()[e.index * 3 + 1], e.g) << e.index;
        EXPECT_EQ(v.dac()[e.index * 3 + 2], e.b) << e.index;
    }
    EXPECT_EQ(v.dac_mask(), 0xFF);
    EXPECT_EQ(v.attr_address() & 0x20, 0x20);
    EXPECT_TRUE(v.attr_flipflop_data()) << "the BIOS's last write to 3C0h was an address";
    EXPECT_EQ(v.seq(0x02), 0x0F);
    EXPECT_EQ(v.seq(0x04), 0x0E);
    EXPECT_EQ(v.mode(), 0x13);
}

TEST(VgaModeSet, Mode3LeavesBlankGreyCellsAndShowsIndexZero) {
    VgaBench b;
    b.vga.set_mode(0x13);
    b.vga.set_mode(0x03);
    EXPECT_EQ(b.vga.plane_byte(0, 0), 0x20);
    EXPECT_EQ(b.vga.plane_byte(1, 0), 0x07);
    EXPECT_EQ(b.vga.plane_byte(0, 2 * 1999), 0x20);
    EXPECT_EQ(b.vga.plane_byte(2, 0), 0x00);
    // The same as the BIOS's clear of B800:0000-7FFF with 0720h words through
    // the mode's own CPU view.
    VgaBench cpu;
    cpu.vga.set_mode(0x13);
    cpu.vga.set_mode(0x03, false);
    for (uint32_t o = 0; o < 0x8000; o += 2) {
        cpu.vga.write8(uint16_t(o), 0x20);
        cpu.vga.write8(uint16_t(o + 1), 0x07);
    }
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 0; o < 0x10000; ++o)
            ASSERT_EQ(b.vga.plane_byte(p, uint16_t(o)), cpu.vga.plane_byte(p, uint16_t(o))) << p << " " << o;
    // The text colours: attribute 07h is DAC entry 7, 0Fh is entry 3Fh.
    EXPECT_EQ(b.vga.dac()[7 * 3], 42);
    EXPECT_EQ(b.vga.dac()[0x14 * 3 + 1], 21);  // brown through palette register 6
    EXPECT_EQ(b.vga.dac()[0x3F * 3 + 2], 63);
    b.run_to(line_start(1, 401));
    const auto& px = b.frames.at(0).pixels;
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint8_t p) { return p == 0; }));
}

}  // namespace
