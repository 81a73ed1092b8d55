// The port table: a word written to a port pair and a run of bytes written to
// one port do what the same bytes written one at a time do, whichever way a
// device takes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace {

pc::Machine make_machine() { return pc::Machine(pc::MachineConfig{.sound_card = false, .command_tail = ""}); }

struct VgaState {
    std::vector<uint8_t> seq, crtc, dac;
    bool operator==(const VgaState&) const = default;
};

VgaState state_of(const pc::Vga& v) {
    VgaState s;
    for (uint8_t i = 0; i < 8; ++i) s.seq.push_back(v.seq(i));
    for (uint8_t i = 0; i < 25; ++i) s.crtc.push_back(v.crtc(i));
    s.dac.assign(v.dac().begin(), v.dac().end());
    return s;
}

// Words to the VGA's index/data pairs (indices in and out of range, the
// CRTC's write protection on and off) and to a pair nobody takes as a word
// (the 8259's), and palettes through the DAC's data port that wrap from
// entry 255 to entry 0, end inside a triple and begin inside one.
TEST(Ports, WordsAndRunsDoWhatTheirBytesDo) {
    const uint16_t words[][2] = {
        {0x3C4, 0x0F02}, {0x3C4, 0x0604}, {0x3C4, 0xAA07}, {0x3CE, 0x0305}, {0x3CE, 0x5508},
        {0x3CE, 0x771F}, {0x3D4, 0x1234}, {0x3D4, 0x4813}, {0x3D4, 0x0011}, {0x3D4, 0x3301},
        {0x3D4, 0x8011}, {0x3D4, 0x4401}, {0x3D4, 0x1F07}, {0x20, 0x0011},
    };
    std::vector<uint8_t> palette(3 * 300 + 2);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i * 7 + 3);

    pc::Machine by_word = make_machine(), by_byte = make_machine();
    for (auto [port, value] : words) {
        by_word.out16(port, value);
        by_byte.out8(port, uint8_t(value));
        by_byte.out8(uint16_t(port + 1), uint8_t(value >> 8));
        ASSERT_TRUE(state_of(by_word.vga) == state_of(by_byte.vga)) << std::hex << port << " " << value;
        ASSERT_EQ(by_word.pic.mask(), by_byte.pic.mask());
    }
    for (int start : {0, -1, 250, -1}) {  // -1: on from where the last run ended
        if (start >= 0) {
            by_word.out8(0x3C8, uint8_t(start));
            by_byte.out8(0x3C8, uint8_t(start));
        }
        by_word.out8_block(0x3C9, palette.data(), uint16_t(palette.size()));
        for (uint8_t b : palette) by_byte.out8(0x3C9, b);
        ASSERT_TRUE(state_of(by_word.vga) == state_of(by_byte.vga)) << start;
        EXPECT_EQ(by_word.in8(0x3C8), by_byte.in8(0x3C8));
    }
    for (uint8_t b : {1, 2, 3, 4}) {  // the triple in progress continues alike
        by_word.out8(0x3C9, b);
        by_byte.out8(0x3C9, b);
    }
    EXPECT_TRUE(state_of(by_word.vga) == state_of(by_byte.vga));
}

// A device that takes over one port of a pair takes the pair's word path
// with it: the word's high byte reaches the new handler.
TEST(Ports, TakingOverTheDataPortEndsThePairsWordPath) {
    pc::Machine m = make_machine();
    struct Catcher {
        std::vector<uint8_t> bytes;
    } catcher;
    m.ports.register_write(0x3C5, 0x3C5, catcher, [](Catcher& c, uint16_t, uint8_t v) { c.bytes.push_back(v); });
    const uint8_t memory_mode = m.vga.seq(0x04);
    m.out16(0x3C4, uint16_t((memory_mode ^ 0x08) << 8 | 0x04));
    EXPECT_EQ(catcher.bytes, std::vector<uint8_t>{uint8_t(memory_mode ^ 0x08)});
    EXPECT_EQ(m.vga.seq(0x04), memory_mode) << "the VGA saw the index only";

    // The same for the index port of the Graphics Controller's pair.
    Catcher index_catcher;
    m.ports.register_write(0x3CE, 0x3CE, index_catcher, [](Catcher& c, uint16_t, uint8_t v) { c.bytes.push_back(v); });
    m.out16(0x3CE, 0x0308);
    EXPECT_EQ(index_catcher.bytes, std::vector<uint8_t>{0x08});
}

// The machine serves reads of 3DAh in place, for the VGA that registered
// the port; a device that registers it afterwards gets them.
TEST(Ports, ARegistrationTakesOverAPortServedInPlace) {
    pc::Machine m = make_machine();
    m.in8(0x3DA);
    m.in8(0x3DA);
    const pc::dots t = m.now();
    ASSERT_GT(t, 0u) << "the VGA's poll";
    struct Card {
        int reads = 0;
    } card;
    m.ports.register_read(0x3DA, 0x3DA, card, [](Card& c, uint16_t) {
        ++c.reads;
        return uint8_t(0x5A);
    });
    EXPECT_EQ(m.in8(0x3DA), 0x5A);
    EXPECT_EQ(m.in8(0x3DA), 0x5A);
    EXPECT_EQ(card.reads, 2);
    EXPECT_EQ(m.now(), t);
}

}  // namespace
