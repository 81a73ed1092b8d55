// The OPL emulator on its own thread: the same samples as stock Nuked OPL3
// (AdPlug's library) run in place, in order, never further behind than it
// promises, and it stops cleanly.
#include "pc/opl_thread.h"

#include <adplug/nemuopl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int kRate = 49'716;

std::unique_ptr<pc::OplChip> new_chip(unsigned threads = 1) { return pc::make_opl_chip(threads); }

// One step of a script: samples 0 .. due - 1 due, then these writes.
struct Step {
    uint64_t due;
    std::vector<std::pair<uint8_t, uint8_t>> writes;
};

// A tone keyed on and off and retuned, with writes at sample 0, several at one
// sample, on block boundaries and after long jumps.
const std::vector<Step> kScript = {
    {0, {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x10}, {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0}}},
    {1, {{0x80, 0x77}, {0x83, 0x77}, {0xC0, 0x01}, {0xA0, 0x41}, {0xB0, 0x32}}},
    {511, {{0xA0, 0x81}}},
    {512, {{0xA0, 0x98}}},
    {513, {}},
    {3000, {{0xB0, 0x12}}},
    {3001, {{0xE0, 0x01}, {0xE3, 0x02}, {0xB0, 0x2E}}},
    {25'000, {{0x43, 0x08}}},  // a jump of many blocks in one step
    {25'100, {{0xB0, 0x0E}}},
    {30'000, {}},
};

// Stock Nuked driven directly, sample by sample position.
std::vector<int16_t> in_place(const std::vector<Step>& script) {
    auto chip = std::make_unique<CNemuopl>(kRate);
    chip->init();
    std::vector<int16_t> out;
    uint64_t made = 0;
    for (const Step& s : script) {
        if (s.due > made) {
            std::vector<int16_t> part(2 * size_t(s.due - made));
            chip->update(part.data(), int(s.due - made));
            out.insert(out.end(), part.begin(), part.end());
            made = s.due;
        }
        for (auto [reg, value] : s.writes) chip->write(reg, value);
    }
    return out;
}

struct Delivered {
    std::vector<int16_t> samples;
    size_t calls = 0;
    pc::OplThread::Sink sink() {
        return [this](int16_t* s, size_t frames) {
            samples.insert(samples.end(), s, s + 2 * frames);
            ++calls;
        };
    }
    uint64_t frames() const { return samples.size() / 2; }
};

std::vector<int16_t> through_thread(const std::vector<Step>& script, bool threaded, bool drain_midway,
                                    unsigned chip_threads) {
    pc::OplThread opl(new_chip(chip_threads), threaded);
    Delivered got;
    const pc::OplThread::Sink sink = got.sink();
    for (size_t i = 0; i < script.size(); ++i) {
        opl.run_to(script[i].due, sink);
        for (auto [reg, value] : script[i].writes) opl.write(reg, value);
        if (drain_midway && i == script.size() / 2) {
            opl.drain(sink);
            EXPECT_EQ(got.frames(), script[i].due) << "drain hands over everything due";
        }
    }
    opl.drain(sink);
    return got.samples;
}

TEST(OplThread, MakesTheSamplesTheChipMakesInPlace) {
    const std::vector<int16_t> expected = in_place(kScript);
    ASSERT_EQ(expected.size(), 2u * 30'000);
    int peak = 0;
    for (int16_t s : expected) peak = std::max(peak, std::abs(int(s)));
    ASSERT_GT(peak, 1000) << "the script must make sound for the comparison to mean something";

    struct Case {
        const char* name;
        bool threaded;
        bool drain_midway;
        unsigned chip_threads;
    };
    for (const Case& c :
         {Case{"threaded", true, false, 1}, Case{"in place", false, false, 1},
          Case{"threaded, drained midway", true, true, 1}, Case{"in place, drained midway", false, true, 1},
          Case{"threaded, the channels over three threads", true, false, 3},
          Case{"threaded, the channels over two threads, drained midway", true, true, 2}}) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> got = through_thread(kScript, c.threaded, c.drain_midway, c.chip_threads);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

// The sound follows the clock closely (the window plays it as it comes) and
// the card never runs away from a slow chip (memory stays bounded).
TEST(OplThread, StaysWithinItsBlocksInFlight) {
    pc::OplThread opl(new_chip());
    Delivered got;
    const pc::OplThread::Sink sink = got.sink();
    const uint64_t slack = (pc::OplThread::kMaxBlocksInFlight + 1) * pc::OplThread::kBlockSamples;
    opl.write(0xB0, 0x32);
    // Steps that divide a block: every block is exactly kBlockSamples long.
    for (uint64_t due = 64; due <= 192'000; due += 64) {
        opl.run_to(due, sink);
        ASSERT_GE(got.frames() + slack, due) << "at " << due;
        ASSERT_LE(got.frames(), due);
    }
    opl.drain(sink);
    EXPECT_EQ(got.frames(), 192'000u);
    EXPECT_EQ(opl.due(), 192'000u);
    EXPECT_EQ(got.calls, 192'000 / pc::OplThread::kBlockSamples) << "handed over block by block";
}

TEST(OplThread, StopsWithWorkStillQueued) {
    for (int i = 0; i < 20; ++i) {
        pc::OplThread opl(new_chip());
        opl.run_to(uint64_t(i) * 3'000, {});  // no sink: finished blocks are dropped
        opl.write(0xB0, 0x32);
        opl.run_to(uint64_t(i) * 3'000 + 5'000, {});
    }  // each destructor must end its thread without a drain
}

}  // namespace
