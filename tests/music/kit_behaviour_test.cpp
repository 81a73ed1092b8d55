// The kit's contract with the program: detection, the hook of the timer-tick
// vector, polling, stopping, and what it does with module bytes that make no
// sense.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <numbers>
#include <numeric>
#include <tuple>

#include "kit_runner.h"
#include "module_builder.h"
#include "music/kit/hsc_player.h"
#include "music/kit/opl.h"
#include "music/music.h"
#include "pc/ac_coupling.h"
#include "pc/clock.h"

namespace music_test {
namespace {

constexpr uint8_t kTickVector = 0x1C;

bool keyed(const Writes& w) {
    return std::any_of(w.begin(), w.end(),
                       [](const Write& x) { return x.reg >= 0xB0 && x.reg <= 0xB8 && (x.value & 0x20); });
}

// Speed 1 (a row per tick), a note on channel 0 on every row, its pitch
// counting the rows.
Module counting_module() {
    Module m(1);
    m.set_orders({0, 0xFF});
    for (uint8_t r = 0; r < 64; ++r) m.cell(0, r, 0, uint8_t(1 + r), r == 0 ? 0xF0 : 0);
    return m;
}

// The note byte of the note-on in `w` on channel 0, or 0.
int played_note(const Writes& w) {
    static constexpr uint16_t kFnum[12] = {363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647, 686};
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        if (w[i].reg == 0xA0 && w[i + 1].reg == 0xB0 && (w[i + 1].value & 0x20)) {
            const uint16_t f = uint16_t((w[i + 1].value & 3) << 8 | w[i].value);  // instrument 0: no fine tune
            const int block = (w[i + 1].value >> 2) & 7;
            for (int s = 0; s < 12; ++s)
                if (kFnum[s] == f) return 1 + block * 12 + s;
        }
    }
    return 0;
}

TEST(KitDetection, WithoutACardCarryIsSetAfterSixteenFramesAndNothingIsHooked) {
    KitRun kit(false);
    const pc::FarPtr before = kit.machine().vector(kTickVector);
    const pc::dots t0 = kit.machine().now();
    hw::regs r{};
    r.set_ah(kit::kDetect);
    r.ds = 0x1234;
    r.es = 0x5678;
    hsc_player(r);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ds, 0x1234);
    EXPECT_EQ(r.es, 0x5678);
    // Eight probes, each waiting for the end of two vertical retraces.
    const double frames = double(kit.machine().now() - t0) / double(pc::kDotsPerFrame);
    EXPECT_GT(frames, 15.0);
    EXPECT_LE(frames, 16.0);
    const pc::FarPtr after = kit.machine().vector(kTickVector);
    EXPECT_EQ(after.segment, before.segment);
    EXPECT_EQ(after.offset, before.offset);
}

TEST(KitDetection, TheCardAt388hAnswersOnTheLastProbe) {
    KitRun kit(true);
    struct Timed {
        pc::dots when;
        uint8_t reg, value;
    };
    std::vector<Timed> writes;
    kit.machine().adlib()->on_write = [&](pc::dots when, uint8_t reg, uint8_t value) {
        writes.push_back({when, reg, value});
    };
    const pc::dots t0 = kit.machine().now();
    hw::regs r{};
    r.set_ah(kit::kDetect);
    hsc_player(r);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 0x388);
    const double frames = double(kit.machine().now() - t0) / double(pc::kDotsPerFrame);
    EXPECT_GT(frames, 15.0);
    EXPECT_LE(frames, 16.0);
    // The timer test as the card sees it: reset, timer 1 preset to FFh and
    // started, a wait of a frame before the second status read, reset again.
    const uint8_t expected[][2] = {{0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF}, {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};
    ASSERT_EQ(writes.size(), std::size(expected));
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].reg, expected[i][0]) << i;
        EXPECT_EQ(writes[i].value, expected[i][1]) << i;
    }
    EXPECT_GT(double(writes[4].when - writes[3].when), 0.9 * double(pc::kDotsPerFrame));
}

// The wait after each register write, from the time a status read takes:
// the fewest reads that last the chip's time (3.3 us after the index, 23 us
// after the data) with a quarter to spare, within 1 and the counts for a read
// of about 1 us (6 and 35).
TEST(KitWriteWait, FewestReadsThatLastTheChipsTimeWithAQuarterToSpare) {
    struct Case {
        double read_ns;  // one status read
        const char* machine;
    };
    constexpr double kPitNs = 1e9 / 1193182.0;
    for (const Case c : {Case{1000, "an ISA card on a 386"}, Case{2700, "DOSBox at 2,200 cycles"},
                         Case{600, "a fast bus"}, Case{330, "a read of a third of a microsecond"},
                         Case{9000, "slow reads"}, Case{40000, "a read longer than both waits"}}) {
        const uint16_t clocks = uint16_t(std::lround(c.read_ns * kit::kTimedReads / kPitNs));
        kit::set_write_wait(clocks);
        const double read_ns = clocks * kPitNs / kit::kTimedReads;  // as measured
        for (auto [reads, wait_ns, most] :
             {std::tuple{kit::reads_after_index, 3300.0, 6}, std::tuple{kit::reads_after_data, 23000.0, 35}}) {
            const double needed = 1.25 * wait_ns;
            EXPECT_GE(reads, 1) << c.machine;
            EXPECT_LE(reads, most) << c.machine;
            if (reads < most) {
                EXPECT_GE(reads * read_ns, needed) << c.machine << " " << wait_ns;
            }
            if (reads > 1) {
                EXPECT_LT((reads - 1) * read_ns, needed) << c.machine << " " << wait_ns;
            }
        }
    }
    // About today's counts on the ISA bus, far fewer in the emulator.
    kit::set_write_wait(uint16_t(std::lround(1000 * kit::kTimedReads / kPitNs)));
    EXPECT_EQ(kit::reads_after_index, 5);
    EXPECT_EQ(kit::reads_after_data, 29);
    kit::set_write_wait(uint16_t(std::lround(2700 * kit::kTimedReads / kPitNs)));
    EXPECT_EQ(kit::reads_after_index, 2);
    EXPECT_EQ(kit::reads_after_data, 11);
    kit::set_write_wait(0);
}

TEST(KitWriteWait, AReadTooShortToTimeKeepsTheLongestWait) {
    kit::set_write_wait(200);
    kit::set_write_wait(0);
    EXPECT_EQ(kit::reads_after_index, kit::kMostReadsAfterIndex);
    EXPECT_EQ(kit::reads_after_data, kit::kMostReadsAfterData);
    // The emulated card answers a status read at once, as an emulator
    // without bus timing does: the detection finds no time to count on.
    KitRun kit(true);
    kit::set_write_wait(200);
    hw::regs r{};
    r.set_ah(kit::kDetect);
    hsc_player(r);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(kit::reads_after_index, kit::kMostReadsAfterIndex);
    EXPECT_EQ(kit::reads_after_data, kit::kMostReadsAfterData);
}

// The detection times the write wait's own loop with channel 0 as the BIOS
// leaves it (mode 3: two counts a clock, which the detection tells from the
// fall over its frame): a card whose status reads each take a given time gets
// the counts for that time.
TEST(KitWriteWait, TheDetectionTimesTheCardsStatusReadsWithThePit) {
    struct Case {
        uint64_t read_ns;
        uint8_t index, data;  // ceil(1.25 x 3.3 us / read), ceil(1.25 x 23 us / read)
    };
    for (const Case c : {Case{1000, 5, 29}, Case{2700, 2, 11}, Case{9000, 1, 4}, Case{40000, 1, 1}}) {
        KitRun kit(true);
        pc::Machine& m = kit.machine();
        // Each status read lasts read_ns, as on a bus with wait states.
        struct SlowStatus {
            pc::Machine& m;
            uint64_t read_ns;
        } slow{m, c.read_ns};
        m.ports.register_read(0x388, 0x388, slow, [](SlowStatus& s, uint16_t) {
            s.m.advance_to(s.m.now() + s.read_ns * pc::kDotClockHz / 1'000'000'000);
            return s.m.adlib()->status(s.m.now());
        });
        ASSERT_TRUE(kit.detect()) << c.read_ns;
        EXPECT_EQ(+kit::reads_after_index, +c.index) << c.read_ns;
        EXPECT_EQ(+kit::reads_after_data, +c.data) << c.read_ns;
    }
    kit::set_write_wait(0);
}

TEST(KitStartStop, StopPutsBackExactlyTheSavedVectorAndSilencesEveryChannel) {
    KitRun kit(true, counting_module().bytes);
    // Someone else's handler sits in 1Ch before the music starts.
    const pc::FarPtr theirs = kit.machine().install_handler(0x2345, [](pc::Registers&) {});
    kit.machine().set_vector(kTickVector, theirs);
    ASSERT_TRUE(kit.detect());
    kit.start();
    const pc::FarPtr hooked = kit.machine().vector(kTickVector);
    EXPECT_FALSE(hooked.segment == theirs.segment && hooked.offset == theirs.offset);
    // A second start stops the first: the vector it saves is still theirs.
    kit.start();
    for (int i = 0; i < 5; ++i) kit.tick();
    ASSERT_TRUE(keyed(kit.all_writes()));

    std::vector<int16_t> audio;
    kit.machine().on_audio = [&](const int16_t* s, size_t n) { audio.insert(audio.end(), s, s + 2 * n); };
    const Writes w = kit.stop();
    const pc::FarPtr after = kit.machine().vector(kTickVector);
    EXPECT_EQ(after.segment, theirs.segment);
    EXPECT_EQ(after.offset, theirs.offset);

    // Every channel keyed off, every operator on the fastest release, no drum.
    EXPECT_FALSE(keyed(w));
    static constexpr uint8_t kSlot[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    for (uint8_t ch = 0; ch < 9; ++ch) {
        for (uint8_t op : {kSlot[ch], uint8_t(kSlot[ch] + 3)}) {
            const bool fast = std::any_of(
                w.begin(), w.end(), [&](const Write& x) { return x.reg == 0x80 + op && (x.value & 0x0F) == 0x0F; });
            EXPECT_TRUE(fast) << "operator slot " << int(op);
        }
        EXPECT_TRUE(std::any_of(w.begin(), w.end(), [&](const Write& x) { return x.reg == 0xB0 + ch; }));
    }
    EXPECT_TRUE(std::any_of(w.begin(), w.end(), [](const Write& x) { return x.reg == 0xBD && x.value == 0; }));

    // And it is heard: within 50 ms the chip is quiet. The line output then
    // carries only the output stage's capacitor letting go of whatever DC
    // the music left, a plain exponential decay; a note still sounding
    // stands out of it.
    audio.clear();
    kit.let_ticks_pass(2);
    ASSERT_GT(audio.size(), 2u * 4000);
    const double pole = 1.0 - 2.0 * std::numbers::pi * pc::AcCoupling::kCornerHz / double(pc::kOplSampleHz);
    long off_decay = 0;
    for (size_t channel = 0; channel < 2; ++channel) {
        double decay = audio[2 * 2500 + channel];
        for (size_t i = 2 * 2500 + channel; i < audio.size(); i += 2, decay *= pole)
            off_decay = std::max(off_decay, std::labs(long(audio[i]) - std::lround(decay)));
    }
    EXPECT_LT(off_decay, 8);

    // Stopping again does nothing.
    EXPECT_TRUE(kit.stop().empty());
    EXPECT_EQ(kit.machine().vector(kTickVector).offset, theirs.offset);
}

TEST(KitStartStop, EveryFunctionLeavesDsAndEsAlone) {
    KitRun kit(true, counting_module().bytes);
    ASSERT_TRUE(kit.detect());
    const hw::far_ptr module = kit.image().blob_address(hw::blob::MusicModule);
    for (uint8_t function : {4, 0, 1, 3, 5, 6, 1, 2, 2}) {
        hw::regs r{};
        r.set_ah(function);
        r.ds = 0x4321;
        r.es = function == 0 ? module.segment : uint16_t(0x8765);
        r.si = 0;
        r.cx = uint16_t(counting_module().bytes.size());
        r.bx = 0x0001;
        const uint16_t es = r.es;
        hsc_player(r);
        EXPECT_EQ(r.ds, 0x4321) << "function " << int(function);
        EXPECT_EQ(r.es, es) << "function " << int(function);
    }
}

TEST(KitPolling, OnePollPlaysAtMostOneTickAndTicksArrivingMeanwhileAreLost) {
    KitRun kit(true, counting_module().bytes);
    ASSERT_TRUE(kit.detect());
    kit.start();
    // Nothing is pending yet: a poll right after start plays nothing.
    EXPECT_TRUE(kit.poll().empty());
    // Ticks flagged during the rest of start-up: the first poll plays row 0.
    kit.let_ticks_pass(3);
    EXPECT_EQ(played_note(kit.poll()), 1);
    // Already cleared: a second poll in the same tick plays nothing.
    EXPECT_TRUE(kit.poll().empty());
    // Three ticks while nobody polls still make one row.
    kit.let_ticks_pass(3);
    EXPECT_EQ(played_note(kit.poll()), 2);
    EXPECT_EQ(played_note(kit.tick()), 3);
    EXPECT_EQ(played_note(kit.tick()), 4);
}

TEST(KitPolling, APollNeverLetsInterruptsIn) {
    // The frame loop polls with interrupts disabled; every card access of the
    // poll must happen with them still disabled, across notes, instrument
    // changes, effects and pattern changes.
    KitRun kit(true);
    ASSERT_TRUE(kit.detect());
    kit.start();
    int writes = 0;
    int with_interrupts = 0;
    kit.machine().adlib()->on_write = [&](pc::dots, uint8_t, uint8_t) {
        ++writes;
        if (kit.machine().interrupts_enabled()) ++with_interrupts;
    };
    for (int t = 0; t < 300; ++t) kit.tick();
    EXPECT_GT(writes, 100);
    EXPECT_EQ(with_interrupts, 0);
}

TEST(KitPolling, WithoutStartPollAndStopTouchNothing) {
    KitRun kit(true);
    ASSERT_TRUE(kit.detect());
    const pc::FarPtr before = kit.machine().vector(kTickVector);
    kit.let_ticks_pass(2);
    EXPECT_TRUE(kit.poll().empty());
    EXPECT_TRUE(kit.stop().empty());
    EXPECT_EQ(kit.machine().vector(kTickVector).offset, before.offset);
    EXPECT_EQ(kit.machine().vector(kTickVector).segment, before.segment);
}

// ------------------------------------------------------------------ the song's own rules

// Patterns whose channel-0 note names the pattern (pattern p: note 1 + p on
// each row), at speed 1.
Module numbered_patterns(size_t patterns) {
    Module m(patterns);
    for (size_t p = 0; p < patterns; ++p)
        for (size_t r = 0; r < 64; ++r) m.cell(p, r, 0, uint8_t(1 + p), r == 0 ? 0xF0 : 0);
    return m;
}

// The pattern played at each row of `rows` ticks; -1 for a silent row.
std::vector<int> patterns_played(const Module& m, int rows) {
    KitRun kit(true, m.bytes);
    EXPECT_TRUE(kit.detect());
    kit.start();
    std::vector<int> out;
    for (int i = 0; i < rows; ++i) {
        const int n = played_note(kit.tick());
        out.push_back(n ? n - 1 : -1);
    }
    return out;
}

// One entry per 64-row pattern, from the row-by-row list.
std::vector<int> by_pattern(const std::vector<int>& rows) {
    std::vector<int> out;
    for (size_t i = 0; i < rows.size(); i += 64) {
        const int p = rows[i];
        for (size_t j = i; j < i + 64 && j < rows.size(); ++j) EXPECT_EQ(rows[j], p) << "row " << j;
        out.push_back(p);
    }
    return out;
}

TEST(KitOrderList, JumpsEndsAndTargetsOutOfRange) {
    struct Case {
        const char* what;
        std::vector<uint8_t> orders;
        std::vector<int> expected;  // pattern per 64 rows; -1 silent
    };
    const Case cases[] = {
        {"FFh goes back to position 0", {0, 1, 0xFF}, {0, 1, 0, 1, 0}},
        {"a jump to position 1", {2, 0, 1, 0x81}, {2, 0, 1, 0, 1, 0}},
        {"a target of 49 restarts the song", {1, 2, 0xB1}, {1, 2, 1, 2}},
        {"a target of 48 is taken", {1, 2, 0xB0}, {1, 2, 0, 1}},  // position 48 holds pattern 0
        {"the entry a jump leads to is a pattern number: 82h is pattern 130, silent", {1, 0x82, 0x82}, {1, -1, 1}},
        {"a pattern past the module's end is silent", {2, 7, 0xFF}, {2, -1, 2}},
    };
    for (const Case& c : cases) {
        Module m = numbered_patterns(3);
        m.set_orders(c.orders);
        if (c.orders.size() == 3 && c.orders[2] == 0xB0) m.bytes[kOrderOffset + 48] = 0;
        EXPECT_EQ(by_pattern(patterns_played(m, int(64 * c.expected.size()))), c.expected) << c.what;
    }
}

TEST(KitOrderList, AListWithoutAnyJumpStartsAgainAfterPosition50) {
    Module m = numbered_patterns(2);
    std::vector<uint8_t> orders(51, 0);
    orders[50] = 1;
    m.set_orders(orders);
    const std::vector<int> played = by_pattern(patterns_played(m, 64 * 53));
    EXPECT_EQ(played[50], 1);
    EXPECT_EQ(played[51], 0);
    EXPECT_EQ(played[52], 0);
}

TEST(KitOrderList, OnStartingAgainPosition0IsAPatternNumberAsAtTheStart) {
    // 81h at position 0 is pattern 129 (silent), both at the start and when
    // the list comes round to it again; it is not a jump to position 1.
    Module m = numbered_patterns(2);
    std::vector<uint8_t> orders(51, 1);
    orders[0] = 0x81;
    m.set_orders(orders);
    // The silent pattern first plays at the start speed of 2, so it fills two
    // 64-tick spans; from pattern 1 on it is speed 1.
    const std::vector<int> played = by_pattern(patterns_played(m, 64 * 54));
    EXPECT_EQ(played[1], -1);
    EXPECT_EQ(played[2], 1);
    EXPECT_EQ(played[51], 1);
    EXPECT_EQ(played[52], -1);
    EXPECT_EQ(played[53], 1);
}

TEST(KitModuleBounds, InstrumentNumbersAreTakenModulo128) {
    Module m(1);
    m.set_instrument(5, voice(0x21, 0x32, 0x07, 9));
    m.set_orders({0, 0xFF});
    m.cell(0, 0, 0, 0x80, 0x85);  // instrument 133 -> 5
    m.cell(0, 1, 1, 0x80, 0x05);
    KitRun kit(true, m.bytes);
    ASSERT_TRUE(kit.detect());
    kit.start();
    Writes row0 = kit.tick();
    kit.tick();
    Writes row1 = kit.tick();
    ASSERT_EQ(row0.size(), 12u);
    ASSERT_EQ(row1.size(), 12u);
    // The same record, written to channel 0 and to channel 1.
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(row0[i].value, row1[i].value) << i;
}

TEST(KitModuleBounds, NothingPastTheModuleEndIsRead) {
    // The module ends three cells into pattern 0; the memory after it holds
    // notes that would be heard if the kit read them.
    Module whole(1);
    whole.set_orders({0, 0xFF});
    whole.cell(0, 0, 0, 13, 0);
    std::vector<uint8_t> truncated(whole.bytes.begin(), whole.bytes.begin() + kPatternOffset + 6);
    std::vector<uint8_t> with_bait = truncated;
    for (size_t i = 0; i < 4096; ++i) with_bait.push_back(i % 2 ? 0x00 : 0x31);
    KitRun kit(true, with_bait);
    ASSERT_TRUE(kit.detect());
    // The program passes the real length in CX; the bait lies beyond it.
    const hw::far_ptr module = kit.image().blob_address(hw::blob::MusicModule);
    hw::regs r{};
    r.set_ah(kit::kStart);
    r.es = module.segment;
    r.si = module.offset;
    r.cx = uint16_t(truncated.size());
    r.bx = 0x0001;
    hsc_player(r);
    kit.poll();
    // Only the one note the module holds sounds, each time the song comes
    // round to it; the bait (note 31h) never does.
    int heard = 0;
    for (int t = 0; t < 64 * 2 * 4; ++t) {
        const Writes w = kit.tick();
        if (!keyed(w)) continue;
        EXPECT_EQ(played_note(w), 13) << "tick " << t;
        EXPECT_EQ(t % 128, 0) << "tick " << t;
        ++heard;
    }
    EXPECT_EQ(heard, 4);
}

TEST(KitModuleBounds, AnEmptyModulePlaysSilence) {
    KitRun kit(true, std::vector<uint8_t>(1, 0));
    ASSERT_TRUE(kit.detect());
    hw::regs r{};
    r.set_ah(kit::kStart);
    r.es = kit.image().blob_address(hw::blob::MusicModule).segment;
    r.cx = 0;
    r.bx = 0x0001;
    hsc_player(r);
    for (int t = 0; t < 300; ++t) EXPECT_FALSE(keyed(kit.tick()));
}

}  // namespace
}  // namespace music_test
