// The emulated PC's clock, interrupt delivery, keyboard controller, BIOS and
// DOS services and the AdLib card, checked against the hardware's behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/clock.h"
#include "pc/machine.h"

namespace {

pc::MachineConfig with_card(bool card) { return pc::MachineConfig{.sound_card = card, .command_tail = ""}; }

uint32_t tick_count(const pc::Machine& m) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | m.read8(0x40, uint16_t(0x6C + i));
    return v;
}

TEST(Clock, DerivedRatesDoNotDrift) {
    // 18.2065 Hz: one hour of ticks lands within one dot of the exact value.
    const uint64_t ticks_per_hour = 65543;  // 3600 * 1193182 / 65536, rounded down
    const long double exact = (long double)ticks_per_hour * 65536 * 25175000 / 1193182;
    EXPECT_LE(std::fabs((long double)pc::bios_tick_time(ticks_per_hour) - exact), 1.0L);
    EXPECT_EQ(pc::opl_sample_time(49716), pc::kDotClockHz);
    EXPECT_EQ(pc::kDotsPerFrame, 359'200u);
}

struct TickHook {
    static inline int calls = 0;
};

class Interrupts : public ::testing::Test {
protected:
    pc::Machine m{with_card(false)};
    void SetUp() override {
        TickHook::calls = 0;
        m.set_vector(0x1C, m.install_handler(0x2000, [](pc::Registers&) { ++TickHook::calls; }));
    }
};

TEST_F(Interrupts, BiosTickCountsAndCallsTheUserHook) {
    m.advance_to(pc::bios_tick_time(1) - 1);
    EXPECT_EQ(tick_count(m), 0u);
    m.advance_to(pc::bios_tick_time(3));
    EXPECT_EQ(tick_count(m), 3u);
    EXPECT_EQ(TickHook::calls, 3);
    EXPECT_EQ(m.pic.in_service(), 0) << "the BIOS handler sends its EOI";
}

TEST_F(Interrupts, TickWaitsWhileInterruptsAreDisabled) {
    m.cli();
    m.advance_to(pc::bios_tick_time(2));
    EXPECT_EQ(TickHook::calls, 0);
    // Two ticks came while IF was clear; the 8259 holds one request.
    m.sti();
    EXPECT_EQ(TickHook::calls, 1);
}

TEST_F(Interrupts, TickWaitsWhileTheLineIsMasked) {
    m.out8(0x21, 0x01);
    m.advance_to(pc::bios_tick_time(1));
    EXPECT_EQ(TickHook::calls, 0);
    m.out8(0x21, 0x02);  // IRQ 0 open again, keyboard masked
    EXPECT_EQ(TickHook::calls, 1);
}

TEST_F(Interrupts, SoftwareInterruptClearsIfForTheHandlerOnly) {
    bool if_inside = true;
    m.set_vector(0x60, m.install_handler(0x2000, [&](pc::Registers&) { if_inside = m.interrupts_enabled(); }));
    pc::Registers r{};
    m.software_interrupt(0x60, r);
    EXPECT_FALSE(if_inside);
    EXPECT_TRUE(m.interrupts_enabled());
}

TEST_F(Interrupts, InterruptThroughADataPointerIsAFault) {
    pc::Registers r{};
    EXPECT_THROW(m.software_interrupt(0x1F, r), pc::MachineFault);  // 0000:0000, no code there
}

// A handler that sets IF again can be interrupted, but only by a request of
// higher priority than the one in service (IRQ 0 above IRQ 1).
TEST_F(Interrupts, HandlerThatEnablesInterruptsNestsOnlyHigherPriority) {
    int ticks_inside_keyboard_handler = -1;
    m.set_vector(0x09, m.install_handler(0x2000, [&](pc::Registers&) {
        m.in8(0x60);
        m.sti();
        m.advance_to(pc::bios_tick_time(1));
        ticks_inside_keyboard_handler = TickHook::calls;
        m.cli();
        m.out8(0x20, 0x20);
    }));
    m.keyboard.receive(0x1E);
    EXPECT_EQ(ticks_inside_keyboard_handler, 1) << "IRQ 0 outranks IRQ 1 in service";

    // The other way round: IRQ 1 waits for IRQ 0's EOI even with IF set.
    bool key_inside_timer_handler = false;
    int keys = 0;
    m.set_vector(0x09, m.install_handler(0x2000, [&](pc::Registers&) {
        m.in8(0x60);
        ++keys;
        m.out8(0x20, 0x20);
    }));
    m.set_vector(0x08, m.install_handler(0x2000, [&](pc::Registers&) {
        m.sti();
        m.keyboard.receive(0x1F);
        key_inside_timer_handler = keys > 0;
        m.out8(0x20, 0x20);
    }));
    m.advance_to(pc::bios_tick_time(2));
    EXPECT_FALSE(key_inside_timer_handler);
    EXPECT_EQ(keys, 1) << "served once IRQ 0 ended";
}

// A program waiting on Input Status 1 reads it again and again; each read
// that would find the value the last one found lets the clock run to the
// next change. Ticks due on the way are taken as the clock passes them.
TEST_F(Interrupts, StatusPollsRunTheClockFromChangeToChange) {
    const pc::dots end = 2 * pc::kDotsPerFrame + pc::kDotsPerLine;
    std::vector<pc::dots> frame_times;
    m.on_frame = [&](const pc::Frame& f) { frame_times.push_back(f.number); };
    uint8_t last = m.in8(0x3DA);
    EXPECT_EQ(m.now(), 0u) << "the first read finds something new";
    int reads = 1;
    while (m.now() < end) {
        const pc::dots before = m.now();
        const uint8_t v = m.in8(0x3DA);
        ++reads;
        ASSERT_EQ(m.now(), m.vga.next_status_change(before)) << "read " << reads;
        ASSERT_NE(v, last) << "read " << reads;
        ASSERT_EQ(v, m.vga.input_status1(m.now()));
        ASSERT_EQ(TickHook::calls, int(m.bios_ticks())) << "read " << reads;
        last = v;
    }
    EXPECT_EQ(reads, 2 * 802 + 3) << "the first, two frames of changes, the two of the next line 0";
    EXPECT_EQ(m.bios_ticks(), 2u * pc::kDotsPerFrame * pc::kPitHz / pc::kDotClockHz / pc::kPitCountsPerBiosTick);
    EXPECT_EQ(frame_times, (std::vector<pc::dots>{1, 2}));
}

// A request that comes while a software interrupt's handler runs (IF clear)
// waits; the handler's IRET sets IF again, and the next step of the clock
// takes it, however little that step crosses (with no pictures to draw, the
// beam has no work on the lines in between).
TEST(Clock, TickThatCameDuringAHandlerIsTakenAtTheNextPoll) {
    pc::Machine m(pc::MachineConfig{.sound_card = false, .pictures_seen = false, .command_tail = ""});
    int ticks_taken = 0;
    m.set_vector(0x1C, m.install_handler(0x2000, [&](pc::Registers&) { ++ticks_taken; }));
    m.set_vector(0x60, m.install_handler(0x2000, [&](pc::Registers&) {
        while (m.now() < pc::bios_tick_time(1)) m.in8(0x3DA);
    }));
    pc::Registers r{};
    m.software_interrupt(0x60, r);
    ASSERT_EQ(m.bios_ticks(), 1u);
    EXPECT_EQ(ticks_taken, 0) << "IF was clear in the handler";
    const pc::dots before = m.now();
    m.in8(0x3DA);
    ASSERT_GT(m.now(), before);
    ASSERT_LT(m.now(), pc::bios_tick_time(2));
    EXPECT_EQ(ticks_taken, 1);
}

// With Miscellaneous Output bit 0 clear nothing answers at 3DAh: a read
// finds FFh, never the status, and so does not wait again.
TEST(Clock, StatusPollWithTheColourPortsOffDoesNotWait) {
    pc::Machine m(with_card(false));
    m.in8(0x3DA);
    m.in8(0x3DA);
    ASSERT_EQ(m.now(), 640u);
    m.out8(0x3C2, 0x62);
    EXPECT_EQ(m.in8(0x3DA), 0xFF);
    const pc::dots t = m.now();
    EXPECT_EQ(t, 800u) << "the read before found the status: this one waited for its change";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.in8(0x3DA), 0xFF);
    EXPECT_EQ(m.now(), t);
    m.out8(0x3C2, 0x63);
    EXPECT_EQ(m.in8(0x3DA), m.vga.input_status1(t)) << "FFh was the last value: the status is new";
    EXPECT_EQ(m.now(), t);
    m.in8(0x3DA);
    EXPECT_EQ(m.now(), m.vga.next_status_change(t));
}

TEST(Keyboard, DataPortKeepsTheLastScanCode) {
    pc::Machine m(with_card(false));
    m.out8(0x21, 0x02);  // keyboard masked, as during the intro
    m.keyboard.receive(0x1E);
    m.keyboard.receive(0x9E);
    EXPECT_EQ(m.in8(0x60), 0x9E);
    EXPECT_EQ(m.in8(0x60), 0x9E) << "reading does not consume the byte";
    EXPECT_EQ(m.bios.keyboard_buffer_count(), 0u) << "no handler ran while IRQ 1 was masked";
}

TEST(Keyboard, BiosBuffersMakeCodesAndDosFlushes) {
    pc::Machine m(with_card(false));
    m.keyboard.receive(0x39);  // space
    m.keyboard.receive(0xB9);  // its release stores nothing
    m.keyboard.receive(0x1E);  // 'a'
    EXPECT_EQ(m.bios.keyboard_buffer_count(), 2u);
    EXPECT_EQ(m.read8(0x40, 0x1E), ' ');
    EXPECT_EQ(m.read8(0x40, 0x1F), 0x39);
    pc::Registers r{};
    r.ax = 0x0C00;
    m.software_interrupt(0x21, r);
    EXPECT_EQ(m.bios.keyboard_buffer_count(), 0u);
}

TEST(Keyboard, CodeHeldWhileMaskedReachesTheBiosWhenUnmasked) {
    pc::Machine m(with_card(false));
    m.out8(0x21, 0x02);
    m.keyboard.receive(0x39);
    EXPECT_EQ(m.bios.keyboard_buffer_count(), 0u);
    m.out8(0x21, 0x00);
    EXPECT_EQ(m.bios.keyboard_buffer_count(), 1u);
}

// IRQ 1 is the controller's output-buffer-full line: reading 60h drops it,
// and an 8259A forgets a request whose line fell before it was acknowledged.
TEST(Keyboard, CodeReadWhileMaskedLeavesNoRequest) {
    pc::Machine m(with_card(false));
    m.out8(0x21, 0x02);
    m.keyboard.receive(0x39);
    EXPECT_EQ(m.in8(0x20) & 0x02, 0x02) << "IRR holds the request";
    EXPECT_EQ(m.in8(0x64) & 0x01, 0x01);
    EXPECT_EQ(m.in8(0x60), 0x39);
    EXPECT_EQ(m.in8(0x64) & 0x01, 0x00);
    EXPECT_EQ(m.in8(0x20) & 0x02, 0x00) << "the line fell with the read";
    m.out8(0x21, 0x00);
    EXPECT_EQ(m.bios.keyboard_buffer_count(), 0u) << "nothing reached the BIOS";
    m.keyboard.receive(0x1E);
    EXPECT_EQ(m.bios.keyboard_buffer_count(), 1u) << "the next byte raises the line again";
}

TEST(Keyboard, BiosKeepsShiftKeysOutOfTheBuffer) {
    pc::Machine m(with_card(false));
    for (uint8_t code : {0x1D, 0x2A, 0x36, 0x38, 0x00}) m.keyboard.receive(code);  // Ctrl, Shifts, Alt, overrun
    EXPECT_EQ(m.bios.keyboard_buffer_count(), 0u);
    m.keyboard.receive(0x1C);  // Enter
    EXPECT_EQ(m.bios.keyboard_buffer_count(), 1u);
    EXPECT_EQ(m.read8(0x40, 0x1E), '\r');
}

TEST(Bios, ModeSetClearsVideoMemoryUnlessAlBit7IsSet) {
    pc::Machine m(with_card(false));
    pc::Registers r{};
    r.ax = 0x0013;
    m.software_interrupt(0x10, r);
    m.vga.write8(100, 0x5A);  // chain-4: plane 0, offset 100
    r.ax = 0x0093;
    m.software_interrupt(0x10, r);
    EXPECT_EQ(m.vga.plane_byte(0, 100), 0x5A);
    EXPECT_EQ(m.read8(0x40, 0x49), 0x13) << "the mode byte has no bit 7";
    r.ax = 0x0013;
    m.software_interrupt(0x10, r);
    EXPECT_EQ(m.vga.plane_byte(0, 100), 0x00);
}

// 8259A initialisation: ICW1 clears the mask and the requests, ICW2 gives the
// vector base, ICW3 and ICW4 follow when ICW1 asks for them; OCW2 rotates.
TEST(Pic, InitialisationSequenceAndPriorityRotation) {
    pc::Pic pic;
    pic.raise(3);
    pic.out8(0x20, 0x11);  // edge, cascade (ICW3 follows), ICW4 follows
    EXPECT_EQ(pic.mask(), 0x00);
    EXPECT_EQ(pic.requests(), 0x00);
    pic.out8(0x21, 0x50);  // ICW2: vectors 50h-57h
    pic.out8(0x21, 0x04);  // ICW3
    pic.out8(0x21, 0x01);  // ICW4: 8086, normal EOI
    EXPECT_EQ(pic.mask(), 0x00) << "the words went to the sequence, not the mask";
    pic.out8(0x21, 0xFC);
    EXPECT_EQ(pic.mask(), 0xFC);

    pic.raise(0);
    pic.raise(1);
    EXPECT_EQ(pic.pending(), 0);
    pic.out8(0x20, 0xC0);  // set priority: IRQ 0 lowest, so IRQ 1 highest
    EXPECT_EQ(pic.pending(), 1);
    EXPECT_EQ(pic.acknowledge(1), 0x51);
    EXPECT_EQ(pic.pending(), -1) << "IRQ 0 ranks below IRQ 1 in service";
    pic.out8(0x20, 0xE1);  // specific EOI for IRQ 1 with rotation: IRQ 1 lowest
    EXPECT_EQ(pic.in_service(), 0x00);
    EXPECT_EQ(pic.pending(), 0);
    pic.out8(0x20, 0x0B);  // OCW3: read ISR
    pic.acknowledge(0);
    EXPECT_EQ(pic.in8(0x20), 0x01);

    // Single 8259, ICW4 with automatic EOI: nothing stays in service.
    pic.out8(0x20, 0x13);
    pic.out8(0x21, 0x08);
    pic.out8(0x21, 0x03);
    EXPECT_EQ(pic.in8(0x20), 0x00) << "ICW1 sets the status read back to IRR";
    pic.raise(0);
    EXPECT_EQ(pic.acknowledge(0), 0x08);
    EXPECT_EQ(pic.in_service(), 0x00);
}

TEST(Dos, VectorsSetAndGet) {
    pc::Machine m(with_card(false));
    pc::Registers r{};
    r.ax = 0x251C;
    r.ds = 0x1234;
    r.dx = 0x5678;
    m.software_interrupt(0x21, r);
    pc::Registers q{};
    q.ax = 0x351C;
    m.software_interrupt(0x21, q);
    EXPECT_EQ(q.es, 0x1234);
    EXPECT_EQ(q.bx, 0x5678);
    EXPECT_EQ(m.read8(0, 0x70), 0x78);  // 1Ch * 4: offset low byte first
    EXPECT_EQ(m.read8(0, 0x73), 0x12);
}

TEST(Dos, PrintsUpToTheDollarAndTerminates) {
    pc::Machine m(with_card(false));
    std::string out;
    m.dos.on_stdout = [&](const char* t, size_t n) { out.append(t, n); };
    const char text[] = "hi\n\r$ignored";
    for (uint16_t i = 0; i < sizeof text; ++i) m.write8(0x3000, i, uint8_t(text[i]));
    pc::Registers r{};
    r.ax = 0x0900;
    r.ds = 0x3000;
    r.dx = 0;
    m.software_interrupt(0x21, r);
    EXPECT_EQ(out, "hi\n\r");
    r.ax = 0x4C07;
    try {
        m.software_interrupt(0x21, r);
        FAIL() << "4Ch returned";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.code, 7);
    }
}

TEST(Dos, ResizeKeepsTheBlockOrRefuses) {
    pc::Machine m(with_card(false));
    pc::Registers r{};
    r.ax = 0x4A00;
    r.es = pc::kPspSegment;
    r.bx = 0x1234;
    m.software_interrupt(0x21, r);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(m.dos.program_block_paragraphs(), 0x1234);
    r.ax = 0x4A00;
    r.bx = 0xFFFF;
    m.software_interrupt(0x21, r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, 8);
}

// The AdLib timer test as a detection routine performs it.
struct ProbeResult {
    uint8_t before, after;
};

ProbeResult probe(pc::Machine& m, uint16_t base) {
    auto reg = [&](uint8_t index, uint8_t value) {
        m.out8(base, index);
        m.out8(uint16_t(base + 1), value);
    };
    reg(0x04, 0x60);
    reg(0x04, 0x80);
    const uint8_t before = m.in8(base);
    reg(0x02, 0xFF);
    reg(0x04, 0x21);
    m.advance_to(m.now() + pc::microseconds(80));
    const uint8_t after = m.in8(base);
    reg(0x04, 0x60);
    reg(0x04, 0x80);
    return {before, after};
}

// Channel 0 as the BIOS leaves it (mode 3, divisor 65,536): read through the
// counter latch, the count falls by two per PIT clock and is 0 at each BIOS
// tick; the latch holds its value until both bytes are read.
TEST(Pit, LatchedCountFallsByTwoPerClockAndHoldsUntilRead) {
    pc::Machine m(with_card(false));
    auto latched = [&m] {
        m.out8(0x43, 0x00);
        const uint8_t low = m.in8(0x40);
        return uint16_t(low | m.in8(0x40) << 8);
    };
    m.advance_to(pc::bios_tick_time(3));
    EXPECT_EQ(latched(), 0);
    // 1,000 PIT clocks later (838 us).
    const pc::dots later = pc::bios_tick_time(3) + (1000 * pc::kDotClockHz + pc::kPitHz - 1) / pc::kPitHz;
    m.advance_to(later);
    const uint16_t count = latched();
    EXPECT_NEAR(count, 0x10000 - 2000, 2);
    EXPECT_EQ(count % 2, 0);
    // Half a period on, the count has come round once: 65,536 counts.
    m.advance_to(later + pc::bios_tick_time(1) / 2);
    EXPECT_NEAR(latched(), count, 2);
    // A latched value stays while time goes on, until its high byte is read.
    m.out8(0x43, 0x00);
    const uint8_t low = m.in8(0x40);
    m.advance_to(m.now() + pc::microseconds(500));
    m.out8(0x43, 0x00);  // a second latch before the first is read: ignored
    const uint16_t held = uint16_t(low | m.in8(0x40) << 8);
    EXPECT_NEAR(held, count, 2);
    EXPECT_NEAR(latched(), held - 2 * 597, 2);  // 500 us is 597 clocks
}

TEST(Adlib, TimerTestAnswersAt388Only) {
    struct Case {
        bool card;
        uint16_t base;
        bool answers;
    };
    for (const Case c :
         {Case{true, 0x388, true}, Case{true, 0x218, false}, Case{true, 0x288, false}, Case{false, 0x388, false}}) {
        pc::Machine m(with_card(c.card));
        const ProbeResult p = probe(m, c.base);
        const bool answers = (p.before & 0xE0) == 0x00 && (p.after & 0xE0) == 0xC0;
        EXPECT_EQ(answers, c.answers) << "card " << c.card << " base " << std::hex << c.base;
        if (!c.card || c.base != 0x388) {
            EXPECT_EQ(p.before, 0xFF);
        }
    }
}

TEST(Adlib, Timer1NeedsItsFullPeriod) {
    pc::Machine m(with_card(true));
    m.out8(0x388, 0x02);
    m.out8(0x389, 0xFE);  // two counts of 80 us
    m.out8(0x388, 0x04);
    m.out8(0x389, 0x01);
    const pc::dots start = m.now();
    m.advance_to(start + pc::microseconds(159));
    EXPECT_EQ(m.adlib()->status(m.now()) & 0xE0, 0x00);
    m.advance_to(start + pc::microseconds(161));
    EXPECT_EQ(m.adlib()->status(m.now()) & 0xE0, 0xC0);
    // A poll that finds nothing new waits for the next change. (Stopped
    // first: only a start of a stopped timer loads its preset.)
    m.out8(0x388, 0x04);
    m.out8(0x389, 0x00);
    m.out8(0x388, 0x04);
    m.out8(0x389, 0x80);
    m.out8(0x388, 0x04);
    m.out8(0x389, 0x01);
    const pc::dots restart = m.now();
    EXPECT_EQ(m.in8(0x388) & 0xE0, 0x00);
    EXPECT_EQ(m.in8(0x388) & 0xE0, 0xC0);
    EXPECT_EQ(m.now(), restart + pc::microseconds(80) * 2);
}

// A counter loads the preset when started and at each overflow: a start bit
// written again to a running timer does not restart it, and a new preset
// counts from the next overflow.
TEST(Adlib, RunningTimerKeepsItsCountUntilItOverflows) {
    pc::Machine m(with_card(true));
    pc::Adlib& card = *m.adlib();
    auto reg = [&](uint8_t index, uint8_t value) {
        m.out8(0x388, index);
        m.out8(0x389, value);
    };
    const pc::dots step = pc::microseconds(80);
    reg(0x02, 0xFE);  // two counts
    reg(0x04, 0x21);  // timer 1 on, timer 2 masked
    const pc::dots start = m.now();
    m.advance_to(start + step);
    reg(0x04, 0x21);  // started again while running
    reg(0x02, 0xFF);  // one count, from the next overflow on
    EXPECT_EQ(card.status(start + 2 * step - 1) & 0xE0, 0x00);
    EXPECT_EQ(card.status(start + 2 * step) & 0xE0, 0xC0) << "the first count ran its two steps";
    m.advance_to(start + 2 * step);
    reg(0x04, 0x80);
    EXPECT_EQ(card.status(start + 3 * step - 1) & 0xE0, 0x00);
    EXPECT_EQ(card.status(start + 3 * step) & 0xE0, 0xC0) << "the reload took the new preset";
}

TEST(Adlib, RegisterWritesMakeATone) {
    pc::Machine m(with_card(true));
    std::vector<int16_t> audio;
    m.on_audio = [&](const int16_t* s, size_t n) { audio.insert(audio.end(), s, s + 2 * n); };
    auto reg = [&](uint8_t index, uint8_t value) {
        m.out8(0x388, index);
        m.out8(0x389, value);
    };
    // Channel 0: a sine on the carrier, loud, A4 (F-number 577, block 4).
    reg(0x20, 0x01);
    reg(0x23, 0x01);
    reg(0x40, 0x3F);
    reg(0x43, 0x00);
    reg(0x60, 0xF0);
    reg(0x63, 0xF0);
    reg(0x80, 0x77);
    reg(0x83, 0x77);
    reg(0xC0, 0x01);
    reg(0xA0, 0x41);
    reg(0xB0, 0x32);
    m.advance_to(m.now() + pc::kDotClockHz / 10);
    m.flush_audio();
    ASSERT_GE(audio.size(), 2u * 4900);
    int peak = 0;
    for (int16_t s : audio) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 1000);
    // Keyed off with the fastest release, the channel falls silent.
    reg(0x83, 0x0F);
    reg(0xB0, 0x12);
    m.advance_to(m.now() + pc::kDotClockHz / 5);
    m.flush_audio();
    peak = 0;
    for (size_t i = audio.size() - 2000; i < audio.size(); ++i) peak = std::max(peak, std::abs(int(audio[i])));
    EXPECT_LT(peak, 50);
}

TEST(Adlib, NoCardNoSound) {
    pc::Machine m(with_card(false));
    size_t frames = 0;
    m.on_audio = [&](const int16_t*, size_t n) { frames += n; };
    m.advance_to(pc::kDotClockHz / 10);
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(m.in8(0x388), 0xFF);
}

}  // namespace

namespace {

// A front end's frame callback that reads the status port (as a resident
// program's handler run from it might) neither scans a line twice nor turns
// the clock back: the frame it is handed is the one the beam drew.
TEST(Clock, FrameCallbackThatPollsKeepsTheBeamInOrder) {
    auto run = [](bool poll_in_callback) {
        pc::Machine m(with_card(false));
        pc::Registers r{};
        r.ax = 0x0013;
        m.software_interrupt(0x10, r);
        for (int p = 0; p < 4; ++p)
            for (uint32_t o = 0; o < 65536; ++o)
                m.vga.set_plane_byte(p, uint16_t(o), uint8_t(o * 7 + p * 61 + (o >> 8)));
        std::vector<pc::Frame> frames;
        pc::dots latest_in_callback = 0;
        m.on_frame = [&](const pc::Frame& f) {
            if (poll_in_callback) {
                m.in8(0x3DA);
                m.in8(0x3DA);  // the same value again: the clock moves to the next change
                latest_in_callback = std::max(latest_in_callback, m.now());
            }
            frames.push_back(f);
        };
        m.advance_to(pc::dots(100) * pc::kDotsPerLine);  // the next step starts at line 100
        m.advance_to(3 * pc::kDotsPerFrame);
        EXPECT_GE(m.now(), latest_in_callback);
        return frames;
    };
    const std::vector<pc::Frame> plain = run(false), polled = run(true);
    ASSERT_EQ(polled.size(), 3u);
    ASSERT_EQ(plain.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(polled[i].number, i + 1);
        EXPECT_TRUE(polled[i].pixels == plain[i].pixels) << "frame " << i + 1;
    }
}

}  // namespace
