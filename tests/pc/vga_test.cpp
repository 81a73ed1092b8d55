// The VGA's registers, DAC and the CPU's view of the planes.
#include <gtest/gtest.h>

#include "vga_fixture.h"

namespace {

using namespace vga_test;

class VgaRegisters : public ::testing::Test {
protected:
    void SetUp() override { b.vga.set_mode(0x13); }
    VgaBench b;
};

// ------------------------------------------------------------------ DAC

TEST_F(VgaRegisters, DacWriteAutoIncrementsEveryThirdByteAndKeepsSixBits) {
    b.out(kDacWriteIndex, 5);
    for (uint8_t v : {0xFF, 0x40, 0x3F, 0x81, 0x02, 0xC3}) b.out(kDacData, v);
    const auto& dac = b.vga.dac();
    EXPECT_EQ(dac[5 * 3 + 0], 0x3F);
    EXPECT_EQ(dac[5 * 3 + 1], 0x00);
    EXPECT_EQ(dac[5 * 3 + 2], 0x3F);
    EXPECT_EQ(dac[6 * 3 + 0], 0x01);
    EXPECT_EQ(dac[6 * 3 + 1], 0x02);
    EXPECT_EQ(dac[6 * 3 + 2], 0x03);
    EXPECT_EQ(b.in(kDacWriteIndex), 7);    // two entries written
    EXPECT_EQ(b.in(kDacReadIndex), 0x00);  // DAC state: writing
}

TEST_F(VgaRegisters, DacReadIndexReadsTriplesAndAdvances) {
    b.out(kDacWriteIndex, 200);
    for (uint8_t v : {1, 2, 3, 4, 5, 6}) b.out(kDacData, v);
    b.out(kDacReadIndex, 200);
    EXPECT_EQ(b.in(kDacReadIndex), 0x03);  // DAC state: reading
    std::vector<uint8_t> got;
    for (int i = 0; i < 6; ++i) got.push_back(b.in(kDacData));
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    // Reading does not move the write index.
    EXPECT_EQ(b.in(kDacWriteIndex), 202);
}

TEST_F(VgaRegisters, DacEntryChangesOnlyWhenItsBlueByteArrives) {
    const auto before = b.vga.dac();
    b.out(kDacWriteIndex, 9);
    b.out(kDacData, 10);
    b.out(kDacData, 11);
    EXPECT_EQ(b.vga.dac(), before);  // red and green are still in the latch
    b.out(kDacWriteIndex, 10);       // a new index abandons the triple
    EXPECT_EQ(b.vga.dac()[9 * 3], before[9 * 3]);
}

TEST_F(VgaRegisters, DacIndexWrapsFromEntry255ToEntry0) {
    b.out(kDacWriteIndex, 255);
    for (uint8_t v : {7, 8, 9, 10, 11, 12}) b.out(kDacData, v);
    EXPECT_EQ(b.vga.dac()[255 * 3 + 2], 9);
    EXPECT_EQ(b.vga.dac()[0], 10);
    EXPECT_EQ(b.vga.dac()[2], 12);
}

TEST_F(VgaRegisters, DacMaskReadsBack) {
    b.out(kDacMask, 0x0F);
    EXPECT_EQ(b.in(kDacMask), 0x0F);
}

// ------------------------------------------------------------------ Attribute Controller

TEST_F(VgaRegisters, AttributePortAlternatesAddressAndData) {
    b.in(kStatus1);
    b.out(kAttr, 0x31);  // register 11h, Palette Address Source set
    EXPECT_TRUE(b.vga.attr_flipflop_data());
    EXPECT_EQ(b.in(kAttr), 0x31);  // 3C0h reads the address register
    b.out(kAttr, 0x05);            // data
    EXPECT_EQ(b.vga.attr(0x11), 0x05);
    EXPECT_FALSE(b.vga.attr_flipflop_data());
    EXPECT_EQ(b.in(kAttrRead), 0x05);  // 3C1h reads the addressed register
    b.out(kAttr, 0x12);                // address again: register 12h, PAS clear
    EXPECT_EQ(b.vga.attr_address(), 0x12);
    EXPECT_EQ(b.vga.attr(0x11), 0x05);
}

TEST_F(VgaRegisters, ReadingInputStatus1ResetsTheFlipFlopToAddress) {
    b.in(kStatus1);
    b.out(kAttr, 0x31);
    b.in(kStatus1);      // abandons the data write
    b.out(kAttr, 0x34);  // so this is an address
    EXPECT_EQ(b.vga.attr_address(), 0x34);
    EXPECT_EQ(b.vga.attr(0x11), 0x00);
    EXPECT_EQ(b.vga.attr(0x14), 0x00);
    b.out(kAttr, 0x03);  // now data for 14h
    EXPECT_EQ(b.vga.attr(0x14), 0x03);
}

TEST_F(VgaRegisters, AttributeWriteWithoutStatusReadLandsInTheDataRegister) {
    // The program's fault the hardware punishes: after a data write the
    // flip-flop is back at address, after an address write it is at data.
    b.in(kStatus1);
    b.out(kAttr, 0x10);  // address 10h with PAS clear: the screen blanks
    b.out(kAttr, 0x20);  // meant as "PAS on", but it is data for 10h
    EXPECT_EQ(b.vga.attr(0x10), 0x20);
    EXPECT_EQ(b.vga.attr_address() & 0x20, 0);
}

TEST_F(VgaRegisters, PaletteRegistersAreWritableOnlyWhilePaletteAddressSourceIsClear) {
    b.set_attr(0x03, 0x2A);
    EXPECT_EQ(b.vga.attr(0x03), 0x2A);
    b.set_attr(0x23, 0x15);
    EXPECT_EQ(b.vga.attr(0x03), 0x2A);
    b.set_attr(0x31, 0x09);  // other registers do not care
    EXPECT_EQ(b.vga.attr(0x11), 0x09);
}

// ------------------------------------------------------------------ CRTC, Sequencer, GC, Misc

TEST_F(VgaRegisters, CrtcProtectionLocksRegisters0To7ButTheLineCompareBit) {
    ASSERT_EQ(b.vga.crtc(0x11) & 0x80, 0x80);  // mode 13h leaves it on
    struct Case {
        uint8_t index, value, expected;
    };
    const Case cases[] = {
        {0x00, 0x12, 0x5F}, {0x01, 0x12, 0x4F}, {0x04, 0x55, 0x54},
        {0x06, 0x00, 0xBF}, {0x07, 0x00, 0x0F},  // only bit 4 goes through: 1Fh -> 0Fh
        {0x07, 0xFF, 0x1F},                      // and back
        {0x08, 0x03, 0x03}, {0x13, 0x50, 0x50}, {0x18, 0xA0, 0xA0},
    };
    for (const Case& c : cases) {
        b.set(kCrtc, c.index, c.value);
        EXPECT_EQ(b.get(kCrtc, c.index), c.expected) << "CRTC " << int(c.index);
    }
    b.modify(kCrtc, 0x11, 0x7F, 0x00);  // protection off
    b.set(kCrtc, 0x04, 0x55);
    b.set(kCrtc, 0x07, 0x00);
    EXPECT_EQ(b.get(kCrtc, 0x04), 0x55);
    EXPECT_EQ(b.get(kCrtc, 0x07), 0x00);
}

TEST_F(VgaRegisters, IndexAndDataPortsReadBack) {
    b.set(kSeq, 0x02, 0x05);
    EXPECT_EQ(b.get(kSeq, 0x02), 0x05);
    EXPECT_EQ(b.in(kSeq), 0x02);
    b.set(kGc, 0x08, 0x3C);
    EXPECT_EQ(b.get(kGc, 0x08), 0x3C);
    EXPECT_EQ(b.in(kGc), 0x08);
    b.set(kCrtc, 0x13, 0x50);
    EXPECT_EQ(b.in(kCrtc), 0x13);
    EXPECT_EQ(b.in(uint16_t(kCrtc + 1)), 0x50);
    b.out(kMiscWrite, 0x63);
    EXPECT_EQ(b.in(kMiscRead), 0x63);
}

TEST_F(VgaRegisters, MonochromeAddressingTakesTheCrtcAndStatusAwayFrom3Dxh) {
    b.in(kStatus1);           // flip-flop to the address state
    b.out(kMiscWrite, 0x62);  // bit 0 clear: CRTC at 3B4h, status at 3BAh
    b.out(kAttr, 0x31);
    EXPECT_EQ(b.in(kStatus1), 0xFF);  // nobody answers at 3DAh
    EXPECT_TRUE(b.vga.attr_flipflop_data());
    b.set(kCrtc, 0x13, 0x50);
    EXPECT_EQ(b.vga.crtc(0x13), 0x28);
}

// ------------------------------------------------------------------ memory

TEST_F(VgaRegisters, Chain4PicksThePlaneFromTheLowAddressBits) {
    b.vga.write8(0x1235, 0xAB);
    EXPECT_EQ(b.vga.plane_byte(1, 0x1234), 0xAB);
    for (int p : {0, 2, 3}) EXPECT_EQ(b.vga.plane_byte(p, 0x1234), 0) << p;
    EXPECT_EQ(b.vga.plane_byte(1, 0x1235), 0);
    EXPECT_EQ(b.vga.read8(0x1235), 0xAB);
    b.vga.set_plane_byte(2, 0x1234, 0x77);
    EXPECT_EQ(b.vga.read8(0x1236), 0x77);
    // The Map Mask still gates the chained write.
    b.set(kSeq, 0x02, 0x0D);
    b.vga.write8(0x1235, 0xCD);
    EXPECT_EQ(b.vga.plane_byte(1, 0x1234), 0xAB);
}

TEST_F(VgaRegisters, PlanarWritesFollowMapMaskAndReadsReadMapSelect) {
    b.enter_split_mode();
    b.set(kSeq, 0x02, 0x05);
    b.vga.write8(100, 0x5A);
    EXPECT_EQ(b.vga.plane_byte(0, 100), 0x5A);
    EXPECT_EQ(b.vga.plane_byte(1, 100), 0x00);
    EXPECT_EQ(b.vga.plane_byte(2, 100), 0x5A);
    EXPECT_EQ(b.vga.plane_byte(3, 100), 0x00);
    b.vga.set_plane_byte(3, 100, 0x33);
    for (uint8_t map = 0; map < 4; ++map) {
        b.set(kGc, 0x04, map);
        EXPECT_EQ(b.vga.read8(100), b.vga.plane_byte(map, 100)) << int(map);
    }
}

TEST_F(VgaRegisters, BitMaskKeepsLatchedBitsAndWriteMode1CopiesTheLatches) {
    b.enter_split_mode();
    b.set(kSeq, 0x02, 0x0F);
    for (int p = 0; p < 4; ++p) b.vga.set_plane_byte(p, 10, uint8_t(0x10 * (p + 1) + p));
    b.vga.read8(10);  // loads all four latches
    b.set(kGc, 0x08, 0x0F);
    b.vga.write8(10, 0xFF);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(b.vga.plane_byte(p, 10), uint8_t((0x10 * (p + 1)) | 0x0F)) << p;

    b.set(kGc, 0x08, 0xFF);
    b.vga.read8(10);
    b.set(kGc, 0x05, 0x41);  // write mode 1
    b.vga.write8(500, 0x00);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(b.vga.plane_byte(p, 500), b.vga.plane_byte(p, 10)) << p;
}

TEST_F(VgaRegisters, SetResetFillsEnabledPlanesWithoutTheCpuData) {
    b.enter_split_mode();
    b.set(kSeq, 0x02, 0x0F);
    b.set(kGc, 0x00, 0x05);  // planes 0 and 2 to ones
    b.set(kGc, 0x01, 0x07);  // planes 0-2 from set/reset, plane 3 from the CPU
    b.vga.write8(7, 0x3C);
    EXPECT_EQ(b.vga.plane_byte(0, 7), 0xFF);
    EXPECT_EQ(b.vga.plane_byte(1, 7), 0x00);
    EXPECT_EQ(b.vga.plane_byte(2, 7), 0xFF);
    EXPECT_EQ(b.vga.plane_byte(3, 7), 0x3C);
}

// Each CPU write goes where Memory Mode and the write registers send it as
// they stand at that moment, however often a program switches between them;
// a read of the same offset then finds what its own addressing picks (Read
// Map Select 0 unless chained).
TEST_F(VgaRegisters, EachWriteFollowsTheMemoryModeAndWriteRegistersOfItsMoment) {
    for (int p = 0; p < 4; ++p) b.vga.set_plane_byte(p, 0x3000, 0x77);
    struct Step {
        const char* what;
        uint8_t memory_mode, bit_mask;
        uint16_t offset;
        uint8_t value;
        uint16_t address;  // where the planes take it
        uint8_t planes;    // which ones
        uint8_t expected;  // what they then hold
        uint8_t read_back;
    };
    const Step steps[] = {
        {"chain-4", 0x0E, 0xFF, 0x1235, 0x11, 0x1234, 0x02, 0x11, 0x11},
        {"planar", 0x06, 0xFF, 0x1235, 0x22, 0x1235, 0x0F, 0x22, 0x22},
        {"odd/even", 0x02, 0xFF, 0x1235, 0x33, 0x1234, 0x0A, 0x33, 0x22},
        {"planar, bit mask 0: the latches", 0x06, 0x00, 0x2000, 0x44, 0x2000, 0x0F, 0x77, 0x77},
        {"planar, plain again", 0x06, 0xFF, 0x2001, 0x55, 0x2001, 0x0F, 0x55, 0x55},
        {"chain-4 again", 0x0E, 0xFF, 0x2003, 0x66, 0x2000, 0x08, 0x66, 0x66},
    };
    for (const Step& s : steps) {
        b.set(kGc, 0x08, s.bit_mask);
        b.set(kSeq, 0x04, s.memory_mode);
        b.vga.read8(0x3000);  // latches 77h
        uint8_t before[4];
        for (int p = 0; p < 4; ++p) before[p] = b.vga.plane_byte(p, s.address);
        b.vga.write8(s.offset, s.value);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(b.vga.plane_byte(p, s.address), (s.planes >> p) & 1 ? s.expected : before[p])
                << s.what << ", plane " << p;
        EXPECT_EQ(b.vga.read8(s.offset), s.read_back) << s.what;
    }
}

// A block move into the window must leave the planes exactly as the same
// bytes written one at a time would, whatever the sequencer and graphics
// controller are set to (the fast planar path is one of these cases).
TEST(VgaBlockWrites, EveryBlockMoveEqualsItsBytesWrittenOneByOne) {
    struct Setup {
        const char* name;
        uint8_t memory_mode, map_mask, gc_mode, enable_set_reset, rotate, bit_mask;
    };
    const Setup setups[] = {
        {"planar, plain, all planes", 0x06, 0x0F, 0x00, 0x00, 0x00, 0xFF},
        {"planar, plain, planes 1 and 3", 0x06, 0x0A, 0x00, 0x00, 0x00, 0xFF},
        {"planar, no plane", 0x06, 0x00, 0x00, 0x00, 0x00, 0xFF},
        {"chain-4", 0x0E, 0x0F, 0x40, 0x00, 0x00, 0xFF},
        {"chain-4, plane 2 masked off", 0x0E, 0x0B, 0x40, 0x00, 0x00, 0xFF},
        {"odd/even", 0x02, 0x0F, 0x10, 0x00, 0x00, 0xFF},
        {"planar, bit mask", 0x06, 0x0F, 0x00, 0x00, 0x00, 0x3C},
        {"planar, rotate and XOR", 0x06, 0x0F, 0x00, 0x00, 0x1B, 0xFF},
        {"planar, set/reset on two planes", 0x06, 0x0F, 0x00, 0x05, 0x00, 0xFF},
        {"planar, write mode 1", 0x06, 0x0F, 0x01, 0x00, 0x00, 0xFF},
        {"planar, write mode 2", 0x06, 0x0F, 0x02, 0x00, 0x00, 0xFF},
        {"planar, write mode 3", 0x06, 0x0F, 0x03, 0x00, 0x00, 0xFF},
    };
    struct Block {
        const char* name;
        uint16_t offset, count;
    };
    // The last one runs past FFFFh and wraps to the start of the window.
    const Block blocks[] = {{"short", 0x1233, 7}, {"one row", 80 * 200, 80}, {"wrapping", 0xFFF0, 40}};
    std::vector<uint8_t> data(0x100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37 + 11);

    enum class Op { copy, fill8, fill16, fill16_same_bytes };
    for (const Setup& s : setups) {
        for (const Block& k : blocks) {
            for (Op op : {Op::copy, Op::fill8, Op::fill16, Op::fill16_same_bytes}) {
                VgaBench by_block, by_byte;
                for (VgaBench* b : {&by_block, &by_byte}) {
                    for (int p = 0; p < 4; ++p)
                        for (uint32_t a = 0; a < 0x10000; a += 3) b->vga.set_plane_byte(p, uint16_t(a), uint8_t(a ^ p));
                    b->set(kSeq, 0x04, s.memory_mode);
                    b->set(kSeq, 0x02, s.map_mask);
                    b->set(kGc, 0x05, s.gc_mode);
                    b->set(kGc, 0x00, 0x0C);
                    b->set(kGc, 0x01, s.enable_set_reset);
                    b->set(kGc, 0x03, s.rotate);
                    b->set(kGc, 0x08, s.bit_mask);
                    b->vga.read8(0x0101);  // latches for the modes that use them
                }
                const uint16_t word = op == Op::fill16 ? 0xA55A : 0x3C3C;
                switch (op) {
                case Op::copy:
                    by_block.vga.write_block(k.offset, data.data(), k.count);
                    for (uint16_t i = 0; i < k.count; ++i) by_byte.vga.write8(uint16_t(k.offset + i), data[i]);
                    break;
                case Op::fill8:
                    by_block.vga.fill_block(k.offset, 0xC3, k.count);
                    for (uint16_t i = 0; i < k.count; ++i) by_byte.vga.write8(uint16_t(k.offset + i), 0xC3);
                    break;
                case Op::fill16:
                case Op::fill16_same_bytes:
                    by_block.vga.fill_block16(k.offset, word, k.count);
                    for (uint32_t i = 0; i < k.count; ++i) {
                        by_byte.vga.write8(uint16_t(k.offset + 2 * i), uint8_t(word));
                        by_byte.vga.write8(uint16_t(k.offset + 2 * i + 1), uint8_t(word >> 8));
                    }
                    break;
                }
                int differences = 0;
                for (int p = 0; p < 4; ++p)
                    for (uint32_t a = 0; a < 0x10000; ++a)
                        differences +=
                            by_block.vga.plane_byte(p, uint16_t(a)) != by_byte.vga.plane_byte(p, uint16_t(a));
                EXPECT_EQ(differences, 0) << s.name << ", " << k.name << ", op " << int(op);
            }
        }
    }
}

}  // namespace
