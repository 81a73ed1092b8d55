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
        m.set_vector(0x1C, m.install_handler(0x2000, [](hw::regs&) { ++TickHook::calls; }));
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
    m.set_vector(0x60, m.install_handler(0x2000, [&](hw::regs&) { if_inside = m.interrupts_enabled(); }));
    hw::regs r{};
    m.software_interrupt(0x60, r);
    EXPECT_FALSE(if_inside);
    EXPECT_TRUE(m.interrupts_enabled());
}

TEST_F(Interrupts, InterruptThroughADataPointerIsAFault) {
    hw::regs r{};
    EXPECT_THROW(m.software_interrupt(0x1F, r), pc::MachineFault);  // 0000:0000, no code there
}

TEST(Keyboard, DataPortKeepsTheLastScanCode) {
    pc::Machine m(with_card(false));
    m.out8(0x21, 0x02);  // keyboard masked, as during the intro
    m.keyboard.receive(0x1E);
    m.keyboard.receive(0x9E);
    EXPECT_EQ(m.in8(0x60), 0x9E);
    EXPECT_EQ(m.in8(0x60), 0x9E) << "reading does not consume the byte";
    EXPECT_EQ(m.keyboard_buffer_count(), 0u) << "no handler ran while IRQ 1 was masked";
}

TEST(Keyboard, BiosBuffersMakeCodesAndDosFlushes) {
    pc::Machine m(with_card(false));
    m.keyboard.receive(0x39);  // space
    m.keyboard.receive(0xB9);  // its release stores nothing
    m.keyboard.receive(0x1E);  // 'a'
    EXPECT_EQ(m.keyboard_buffer_count(), 2u);
    EXPECT_EQ(m.read8(0x40, 0x1E), ' ');
    EXPECT_EQ(m.read8(0x40, 0x1F), 0x39);
    hw::regs r{};
    r.ax = 0x0C00;
    m.software_interrupt(0x21, r);
    EXPECT_EQ(m.keyboard_buffer_count(), 0u);
}

TEST(Keyboard, CodeHeldWhileMaskedReachesTheBiosWhenUnmasked) {
    pc::Machine m(with_card(false));
    m.out8(0x21, 0x02);
    m.keyboard.receive(0x39);
    EXPECT_EQ(m.keyboard_buffer_count(), 0u);
    m.out8(0x21, 0x00);
    EXPECT_EQ(m.keyboard_buffer_count(), 1u);
}

TEST(Dos, VectorsSetAndGet) {
    pc::Machine m(with_card(false));
    hw::regs r{};
    r.ax = 0x251C;
    r.ds = 0x1234;
    r.dx = 0x5678;
    m.software_interrupt(0x21, r);
    hw::regs q{};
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
    m.on_stdout = [&](const char* t, size_t n) { out.append(t, n); };
    const char text[] = "hi\n\r$ignored";
    for (uint16_t i = 0; i < sizeof text; ++i) m.write8(0x3000, i, uint8_t(text[i]));
    hw::regs r{};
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
    hw::regs r{};
    r.ax = 0x4A00;
    r.es = pc::kPspSegment;
    r.bx = m.image_paragraphs();
    m.software_interrupt(0x21, r);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(m.program_block_paragraphs(), m.image_paragraphs());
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

TEST(Adlib, TimerTestAnswersAt388Only) {
    struct Case {
        bool card;
        uint16_t base;
        bool answers;
    };
    for (const Case c : {Case{true, 0x388, true}, Case{true, 0x218, false}, Case{true, 0x288, false},
                         Case{false, 0x388, false}}) {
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
    // A poll that finds nothing new waits for the next change.
    m.out8(0x388, 0x04);
    m.out8(0x389, 0x80);
    m.out8(0x388, 0x04);
    m.out8(0x389, 0x01);
    const pc::dots restart = m.now();
    EXPECT_EQ(m.in8(0x388) & 0xE0, 0x00);
    EXPECT_EQ(m.in8(0x388) & 0xE0, 0xC0);
    EXPECT_EQ(m.now(), restart + pc::microseconds(80) * 2);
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
    ASSERT_GE(audio.size(), 2u * 4900);
    int peak = 0;
    for (int16_t s : audio) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 1000);
    // Keyed off with the fastest release, the channel falls silent.
    reg(0x83, 0x0F);
    reg(0xB0, 0x12);
    m.advance_to(m.now() + pc::kDotClockHz / 5);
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
