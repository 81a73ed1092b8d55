// The program's spine on the emulated PC: the command tail, the start-up and
// shutdown around the frame loop, the guards, the split screen and the
// retrace wait.
#include <gtest/gtest.h>
#include <memory>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "control/guards.h"
#include "control/intro.h"
#include "display/screen.h"
#include "pc/machine.h"
#include "platform/host/door.h"
#include "support/program_fixture.h"

namespace {

// The interrupt vectors that all point to one and the same handler in the program's code segment
// while the frame loop runs. That handler returns with the registers unchanged.
constexpr uint8_t kGuarded[8] = {0x1F, 0x43, 0x67, 0x22, 0x23, 0x24, 0x2E, 0x2F};

// One whole run of the program. `during` runs after each frame; the space
// bar goes down after `frames` frames.
struct RunResult {
    // Stays -1 if program_entry returns without throwing ProgramExit, so a run that never exits
    // through DOS does not look like exit code 0.
    int exit_code = -1;
    std::string out;
    std::array<pc::FarPtr, 256> vectors_before{}, vectors_after{};
    uint8_t mask_before = 0, mask_after = 0;
    uint8_t mode_after = 0;
    size_t keyboard_buffer_after = 0;
    uint64_t frames_seen = 0;
};

RunResult run_program(const std::string& tail, uint64_t frames = 5,
                      const std::function<void(pc::Machine&, const pc::Frame&)>& during = {}) {
    pc::Machine m(pc::MachineConfig{.sound_card = false, .command_tail = tail});
    RunResult r;
    for (int v = 0; v < 256; ++v) r.vectors_before[v] = m.vector(uint8_t(v));
    r.mask_before = m.pic.mask();
    m.dos.on_stdout = [&](const char* t, size_t n) { r.out.append(t, n); };
    m.on_frame = [&](const pc::Frame& f) {
        r.frames_seen = f.number;
        if (during) during(m, f);
        if (f.number == frames) m.keyboard.receive(0x39);
    };
    auto attached = std::make_unique<door::Attachment>(m);
    try {
        program_entry();
    } catch (const pc::ProgramExit& e) {
        r.exit_code = e.code;
    }
    attached.reset();
    for (int v = 0; v < 256; ++v) r.vectors_after[v] = m.vector(uint8_t(v));
    r.mask_after = m.pic.mask();
    r.mode_after = m.vga.mode();
    r.keyboard_buffer_after = m.bios.keyboard_buffer_count();
    return r;
}

// Compares the parts and not the linear address: two pointers to the same byte through different
// segments count as different.
bool same(pc::FarPtr a, pc::FarPtr b) { return a.offset == b.offset && a.segment == b.segment; }

TEST(CommandTail, DecidesOnFourBytes) {
    struct Case {
        const char* tail;
        bool skips;
    };
    const Case cases[] = {
        {"", false},     {" /ni", true},   {" /NI", true},    {" /Ni", true},
        {" /nI", true},  {"\t/ni", true},  {" /nifty", true}, {" /ni more words", true},
        {"/ni", false},  {"  /ni", false}, {" /n", false},    {" /nx", false},
        {" -ni", false}, {" ni", false},   {" /in", false},   {" /i", false},
        {"x/ni", true},
    };
    for (const Case& c : cases) {
        const RunResult r = run_program(c.tail, 2);
        EXPECT_EQ(r.exit_code, 0) << '"' << c.tail << '"';
        if (c.skips) {
            EXPECT_EQ(r.out, "Intro skipped\n\r") << '"' << c.tail << '"';
            EXPECT_EQ(r.frames_seen, 0u) << "nothing else happens on the skip path";
            EXPECT_EQ(r.mode_after, 0x03);
        } else {
            EXPECT_EQ(r.out, "") << '"' << c.tail << '"';
            EXPECT_GE(r.frames_seen, 2u) << '"' << c.tail << '"';
        }
    }
}

TEST(CommandTail, SkipReadsNothingPastTheFourthByte) {
    // A tail whose length byte disagrees with its text: only 81h-84h count.
    pc::Machine m(pc::MachineConfig{.sound_card = false, .command_tail = " /ni"});
    // The length byte at 80h now says the tail is empty, while the text from 81h on is untouched.
    // The skip must still happen.
    m.write8(pc::kPspSegment, 0x80, 0);
    std::string out;
    m.dos.on_stdout = [&](const char* t, size_t n) { out.append(t, n); };
    auto attached = std::make_unique<door::Attachment>(m);
    EXPECT_THROW(program_entry(), pc::ProgramExit);
    attached.reset();
    EXPECT_EQ(out, "Intro skipped\n\r");
}

// The display a BIOS reports for INT 10h AX = 1A00h decides whether the
// program runs: a BIOS without the function (EGA and older) leaves AL alone.
TEST(MachineCheck, RunsOnlyWhereTheBiosReportsAVga) {
    struct Case {
        const char* bios;
        bool answers;     // AL = 1Ah back
        uint8_t display;  // BL
        bool runs;
    };
    const Case cases[] = {
        {"VGA, colour display", true, 0x08, true},      {"VGA, monochrome display", true, 0x07, true},
        {"EGA (no such function)", false, 0x00, false}, {"MCGA, colour display", true, 0x0C, false},
        {"EGA, colour display", true, 0x04, false},     {"no display", true, 0x00, false},
    };
    for (const Case& c : cases) {
        pc::Machine m(pc::MachineConfig{.sound_card = false, .command_tail = " /ni"});
        const pc::FarPtr bios_video = m.vector(0x10);
        std::vector<uint16_t> video_calls;
        pc::FarPtr front{};
        front = m.install_handler(0xF000, [&](pc::Registers& r) {
            video_calls.push_back(r.ax);
            if (r.ax == 0x1A00) {
                if (c.answers) r.ax = 0x1A1A;
                r.bx = c.display;
                return;
            }
            m.set_vector(0x10, bios_video);
            m.software_interrupt(0x10, r);
            m.set_vector(0x10, front);
        });
        m.set_vector(0x10, front);
        std::array<pc::FarPtr, 256> before{};
        for (int v = 0; v < 256; ++v) before[v] = m.vector(uint8_t(v));
        std::string out;
        m.dos.on_stdout = [&](const char* t, size_t n) { out.append(t, n); };
        auto attached = std::make_unique<door::Attachment>(m);
        int code = -1;
        try {
            program_entry();
        } catch (const pc::ProgramExit& e) {
            code = e.code;
        }
        attached.reset();
        ASSERT_FALSE(video_calls.empty()) << c.bios;
        EXPECT_EQ(video_calls.front(), 0x1A00) << c.bios << ": the first thing the program asks";
        if (c.runs) {
            EXPECT_EQ(code, 0) << c.bios;
            EXPECT_EQ(out, "Intro skipped\n\r") << c.bios;
            continue;
        }
        EXPECT_EQ(code, 1) << c.bios;
        EXPECT_EQ(out, "retrace needs a 386 and a VGA\r\n") << c.bios;
        EXPECT_EQ(video_calls.size(), 1u) << c.bios << ": no mode set";
        EXPECT_EQ(m.dos.program_block_paragraphs(), 0) << c.bios << ": memory untouched";
        for (int v = 0; v < 256; ++v) EXPECT_TRUE(same(m.vector(uint8_t(v)), before[v])) << c.bios << ", vector " << v;
    }
}

// What a pass asks of the bus, as the emulated PC counts it (the counts
// bench/bus_count.cpp turns into ISA times): the same blocks, DAC bytes and
// dot reads in every pass of the loop.
TEST(IntroRun, EveryPassMakesTheSameBlockDacAndDotAccesses) {
    pc::Machine m(pc::MachineConfig{.sound_card = false, .command_tail = " "});
    struct Snapshot {
        uint64_t block_bytes, byte_reads, dac_bytes, word_writes;
    };
    std::vector<Snapshot> seen;
    m.on_frame = [&](const pc::Frame& f) {
        const auto& v = m.vga.cpu_accesses();
        seen.push_back({v.block_bytes, v.byte_reads, m.port_accesses.byte_writes[0x3C9],
                        m.port_accesses.word_writes[0x3C4] + m.port_accesses.word_writes[0x3CE]});
        if (f.number == 80) m.keyboard.receive(0x39);
    };
    auto attached = std::make_unique<door::Attachment>(m);
    EXPECT_THROW(program_entry(), pc::ProgramExit);
    attached.reset();
    ASSERT_GE(seen.size(), 80u);
    for (size_t n = 40; n < 80; ++n) {
        const Snapshot& a = seen[n - 1];
        const Snapshot& b = seen[n];
        // The scroller's 16 rows of 320 bytes and the raster line's row.
        EXPECT_EQ(b.block_bytes - a.block_bytes, 16u * 320 + 80) << "frame " << n;
        // Each dot's pixel read once to erase and once to draw.
        EXPECT_EQ(b.byte_reads - a.byte_reads, 2u * 59) << "frame " << n;
        // The fade's and the cycle's colours.
        EXPECT_EQ(b.dac_bytes - a.dac_bytes, 261u) << "frame " << n;
        EXPECT_GE(b.word_writes - a.word_writes, 4u * 59) << "frame " << n << ": two selects per dot plot";
    }
}

// Thirty frames take the run through its start-up, the loop and the shutdown; after that all 256
// vectors, the interrupt mask and the video mode must be as they were.
TEST(IntroRun, ShutdownHandsTheMachineBack) {
    const RunResult r = run_program(" ", 30);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.mode_after, 0x03);
    EXPECT_EQ(r.mask_after, r.mask_before);
    for (int v = 0; v < 256; ++v) EXPECT_TRUE(same(r.vectors_after[v], r.vectors_before[v])) << "vector " << v;
    EXPECT_EQ(r.keyboard_buffer_after, 0u) << "the DOS keyboard buffer is empty after the flush";
}

TEST(IntroRun, GuardsHoldDuringTheRun) {
    // The checks sit in a callback. If frame 40 never came they would not run at all and the test
    // would pass, so this flag has to be set.
    bool checked = false;
    const RunResult r = run_program(" ", 45, [&](pc::Machine& m, const pc::Frame& f) {
        if (f.number != 40) return;  // past the card detection, inside the frame loop
        checked = true;
        // Only bit 1 is set, which holds back IRQ 1, the keyboard's line, and leaves the timer's
        // IRQ 0 open.
        EXPECT_EQ(m.pic.mask(), 0x02);
        const pc::FarPtr first = m.vector(kGuarded[0]);
        EXPECT_EQ(first.segment, hw::code_segment());
        for (uint8_t v : kGuarded) {
            EXPECT_TRUE(same(m.vector(v), first)) << "vector " << int(v);
            // A different value in each word register, so that an exchange of two registers would
            // show as well as a changed one.
            pc::Registers in{0x1234, 0x2345, 0x3456, 0x4567, 0x5678, 0x6789, 0x789A, 0x89AB, true};
            pc::Registers r = in;
            m.software_interrupt(v, r);
            EXPECT_EQ(std::memcmp(&r, &in, sizeof r), 0) << "INT " << int(v) << " changed registers";
        }
        // An installation check through the multiplex interrupt finds AL unchanged.
        pc::Registers mux{};
        mux.ax = 0x1600;
        m.software_interrupt(0x2F, mux);
        EXPECT_EQ(mux.al(), 0x00);
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(r.exit_code, 0);
}

// A release code is the press code with bit 7 set: 39h becomes B9h. Neither that nor another key
// may end the loop, so the run must last until the space bar goes down in frame 20.
TEST(IntroRun, SpaceReleaseAndOtherKeysDoNotEnd) {
    const RunResult r = run_program(" ", 20, [](pc::Machine& m, const pc::Frame& f) {
        if (f.number == 3) m.keyboard.receive(0xB9);  // space released
        if (f.number == 4) m.keyboard.receive(0x1E);  // 'a'
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_GE(r.frames_seen, 20u);
}

// A resident timer hook that touches the Attribute Controller leaves its
// flip-flop in the data state, with 31h (overscan register 11h, Palette
// Address Source set) as the address. The start-up blank must still reach the
// address register; written as data it would land in the overscan register.
TEST(IntroRun, StartUpBlankWorksFromEitherFlipFlopState) {
    pc::Machine m(pc::MachineConfig{.sound_card = false, .command_tail = " "});
    // The timer masked before the run: its request waits at the 8259 until
    // set_interrupt_mask opens IRQ 0, just before the blank.
    m.pic.out8(pc::Pic::kMaskPort, uint8_t(m.pic.mask() | 0x01));
    int hooks = 0;
    bool flip_flop_left_in_data_state = false;
    // The BIOS calls INT 1Ch from its own timer handler, so the hook runs when the waiting IRQ 0
    // is let through.
    m.set_vector(0x1C, m.install_handler(0x9000, [&](pc::Registers&) {
        // Only the first call writes. Later ones would flip the state again in the middle of the
        // loop.
        if (hooks++ != 0) return;
        m.out8(0x3C0, 0x31);
        flip_flop_left_in_data_state = m.vga.attr_flipflop_data();
    }));
    // Looked at in the first frame scanned out after the hook, which is one
    // of the frame loop's.
    uint8_t overscan = 0xFF;
    // This and overscan start with values that fail the checks below, so a run in which no frame
    // was looked at cannot pass.
    bool blank_in_loop = true;
    uint64_t looked_at = 0;
    m.on_frame = [&](const pc::Frame& f) {
        if (hooks == 0) return;
        if (looked_at == 0) {
            looked_at = f.number;
            overscan = m.vga.attr(0x11);
            // Bit 5 of the address register is the Palette Address Source; while it is clear the
            // display is blank.
            blank_in_loop = (m.vga.attr_address() & 0x20) == 0;
        }
        if (f.number == looked_at + 3) m.keyboard.receive(0x39);
    };
    auto attached = std::make_unique<door::Attachment>(m);
    int exit_code = -1;
    try {
        program_entry();
    } catch (const pc::ProgramExit& e) {
        exit_code = e.code;
    }
    attached.reset();
    // Without this the checks that follow would prove nothing, since the blank would have met the
    // flip-flop in its usual address state.
    ASSERT_TRUE(flip_flop_left_in_data_state) << "the hook ran during start-up";
    EXPECT_EQ(overscan, 0x00) << "the blank was written as data into the overscan register";
    EXPECT_FALSE(blank_in_loop) << "the display is on again once the loop runs";
    EXPECT_EQ(exit_code, 0);
}

// The skip path alone is run here: even then the program's memory block must have been cut down to
// the size of its image.
TEST(IntroRun, MemoryGivenBackToDos) {
    pc::Machine m(pc::MachineConfig{.sound_card = false, .command_tail = " /ni"});
    auto attached = std::make_unique<door::Attachment>(m);
    EXPECT_THROW(program_entry(), pc::ProgramExit);
    // Read before the reset, because the image is reached through the attachment.
    const uint16_t image_paragraphs = attached->image().paragraphs();
    attached.reset();
    EXPECT_EQ(m.dos.program_block_paragraphs(), image_paragraphs);
}

// ------------------------------------------------------------------ screen

class Screen : public ProgramTest {};

TEST_F(Screen, SplitModeClearsAllPlanesAndLeavesMapMaskOpen) {
    for (int p = 0; p < 4; ++p) machine().vga.set_plane_byte(p, uint16_t(12345 + p), 0x77);
    enter_split_mode();
    for (int p = 0; p < 4; ++p)
        for (uint32_t o = 0; o < 65536; o += 97) ASSERT_EQ(machine().vga.plane_byte(p, uint16_t(o)), 0);
    // The sweep above goes in steps of 97 and misses these offsets, since 12345 leaves a remainder
    // of 26, so the four marked bytes are checked by themselves.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(machine().vga.plane_byte(p, uint16_t(12345 + p)), 0);
    EXPECT_EQ(machine().vga.seq(0x02) & 0x0F, 0x0F);
    // The registers the split mode is made of.
    EXPECT_EQ(machine().vga.seq(0x04), 0x06);
    // One scan line to a row. Bit 6, the top bit of the line compare value, is zero as well.
    EXPECT_EQ(machine().vga.crtc(0x09), 0x00);
    EXPECT_EQ(machine().vga.crtc(0x14), 0x00);
    EXPECT_EQ(machine().vga.crtc(0x17), 0xE3);
    EXPECT_EQ(machine().vga.crtc(0x11), 0x0E);
    EXPECT_EQ(machine().vga.crtc(0x04), 0x55);
    EXPECT_EQ(machine().vga.crtc(0x07), 0x0F);
    EXPECT_EQ(machine().vga.crtc(0x18), 0xA0);
}

// One byte offset covers four neighbouring pixels, one in each plane: offset 5 of a row is x = 20
// to 23.
TEST_F(Screen, ByteAtOffsetPaintsFourPixels) {
    enter_split_mode();
    hw::out16(0x3C4, 0x0F02);
    hw::vram_write8(7 * 80 + 5, 0x42);
    for (int x = 0; x < 32; ++x) EXPECT_EQ(pixel(x, 7), (x >= 20 && x < 24) ? 0x42 : 0) << x;
}

// For x = 297 the offset is 234 * 80 + 74 = 18794 and the remainder 1 gives the mask 02h.
TEST_F(Screen, SelectPixelPicksThePlane) {
    enter_split_mode();
    // Leaves the sequencer index at the Map Mask, the register in which the result is looked for
    // below.
    hw::out8(0x3C4, 0x02);
    for (uint16_t x : {297, 298, 299, 300, 319}) {
        const uint16_t off = select_pixel(x, 234);
        EXPECT_EQ(off, 234 * 80 + x / 4);
        EXPECT_EQ(machine().vga.seq(0x02), 1 << (x % 4));
    }
}

TEST_F(Screen, WaitRetraceInsideARetraceWaitsForTheNextOne) {
    wait_retrace();
    const pc::dots first = machine().now();
    EXPECT_EQ(first % pc::kDotsPerFrame, pc::dots(pc::kRetraceStartLine) * pc::kDotsPerLine);
    // The first wait returned at the very start of a retrace, so this one begins inside it. It
    // must let that retrace pass and take a whole frame; a mere test for retrace would return at
    // once.
    wait_retrace();
    EXPECT_EQ(machine().now() - first, pc::kDotsPerFrame);
}

TEST_F(Screen, StartAddressShowsFromTheNextFrame) {
    enter_split_mode();
    hw::out16(0x3C4, 0x0F02);
    hw::vram_fill8(uint16_t(300 * 80), 0x11, 80);  // row 300
    unblank_display();
    wait_retrace();
    // Set after the retrace has begun, which is too late for the frame about to be shown.
    set_start_address(300 * 80);  // frame k
    // Index of the next frame to be completed, the one still showing the old address.
    const size_t k = frames.size();
    wait_retrace();
    wait_retrace();
    ASSERT_GE(frames.size(), k + 2);
    EXPECT_EQ(frames[k].pixels[0], 0) << "frame k still shows row 0 on scan line 0";
    EXPECT_EQ(frames[k + 1].pixels[0], 0x11) << "frame k + 1 starts at row 300";
    // Past the split the address starts again from 0 whatever the start address is, and row 0 was
    // left clear.
    EXPECT_EQ(frames[k + 1].pixels[161 * 320], 0) << "the lower area shows row 0";
}

// The mode is entered with the display blanked, and it stays so until unblank_display.
TEST_F(Screen, BlankedFrameIsBlack) {
    enter_split_mode();
    hw::out16(0x3C4, 0x0F02);
    hw::vram_fill8(0, 0x22, 80 * 200);
    wait_retrace();
    wait_retrace();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().pixels[100 * 320 + 5], 0) << "blanked: the overscan colour";
    unblank_display();
    wait_retrace();
    EXPECT_EQ(frames.back().pixels[170 * 320 + 5], 0x22);
}

}  // namespace
