// The kit and AdPlug's HSC player, given the same module, must make the same
// register writes tick by tick. The kit writes one documented extra before
// the song's start: it silences the card (fastest release, keys off, drums
// off) so that nothing left sounding from before can ring on.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "adplug_oracle.h"
#include "kit_runner.h"
#include "module_builder.h"

namespace music_test {
namespace {

std::string show(const Writes& w) {
    std::string s;
    char buf[16];
    for (const Write& x : w) {
        std::snprintf(buf, sizeof buf, " %02X=%02X", x.reg, x.value);
        s += buf;
    }
    return s;
}

// Runs both players over `ticks` ticks and reports the first tick that differs.
void expect_same_writes(const std::vector<uint8_t>& module, int ticks) {
    const OracleRun oracle = adplug_play(module, ticks);
    KitRun kit(true, module);
    ASSERT_TRUE(kit.detect());
    Writes expected_start = silence_writes();
    expected_start.insert(expected_start.end(), oracle.start.begin(), oracle.start.end());
    ASSERT_EQ(show(kit.start()), show(expected_start)) << "at start";
    for (int t = 0; t < ticks; ++t) {
        const Writes w = kit.tick();
        ASSERT_EQ(show(w), show(oracle.ticks[size_t(t)])) << "at tick " << t;
    }
}

constexpr uint8_t kPause = 0x7F;
constexpr uint8_t kInstrument = 0x80;

Module notes_and_instruments() {
    Module m(2);
    // Level bytes with bit 6 set are stored with bit 7 flipped.
    m.set_instrument(20, voice(0x5F, 0xC0, 0x01, 3));
    m.set_instrument(21, voice(0x9A, 0x7F, 0x0C, 15));
    m.set_orders({0, 1, 0xFF});
    for (uint8_t ch = 0; ch < 9; ++ch) {
        m.cell(0, ch, ch, uint8_t(1 + ch * 11), 0);  // one note per channel, C-0 .. B-7 span
        m.cell(0, 16 + ch, ch, kPause, 0);
        m.cell(0, 20 + ch, ch, kInstrument, uint8_t(20 + ch % 2));
        m.cell(0, 30 + ch, ch, uint8_t(96 - ch), 0);
        m.cell(1, 2 * ch, ch, uint8_t(40 + ch), 0);
        m.cell(1, 2 * ch + 1, ch, 0x65, 0);  // 97-127: pauses too
    }
    m.cell(0, 40, 0, kInstrument, 0);  // back to instrument 0 mid-note
    m.cell(0, 41, 0, 49, 0);
    m.cell(0, 42, 0, 49, 0);  // the same note again: keyed off and on
    return m;
}

Module effects() {
    Module m(1);
    m.set_orders({0, 0xFF});
    // Volumes: carrier, modulator, both (additive voice) and carrier only (FM).
    m.cell(0, 0, 0, 13, 0xA5);
    m.cell(0, 0, 1, 25, 0xB3);
    m.cell(0, 1, 0, 0, 0xC7);
    m.cell(0, 1, 1, 0, 0xC2);
    m.cell(0, 2, 2, 37, 0x63);  // feedback
    m.cell(0, 3, 2, 0, 0x60);
    // Slides: on the note's own row, on empty rows, accumulating, through a pause.
    m.cell(0, 4, 3, 30, 0x13);
    m.cell(0, 5, 3, 0, 0x1F);
    m.cell(0, 6, 3, 0, 0x24);
    m.cell(0, 7, 3, kPause, 0x12);
    m.cell(0, 8, 3, 0, 0x11);
    m.cell(0, 9, 3, 31, 0x2F);
    m.cell(0, 10, 3, 0, 0x10);
    // A slide over the block boundary.
    m.cell(0, 4, 4, 12, 0);
    for (size_t r = 5; r < 20; ++r) m.cell(0, r, 4, 0, 0x1F);
    // Speed: 1, then 5, then 2 again.
    m.cell(0, 11, 5, 0, 0xF0);
    m.cell(0, 14, 5, 50, 0xF4);
    m.cell(0, 16, 5, 0, 0xF1);
    // Fade-in over 31 rows, with notes, a volume effect and an instrument
    // change on its way; then a second fade started from channel 4.
    m.cell(0, 20, 0, 0, 0x03);
    m.cell(0, 21, 6, 60, 0);
    m.cell(0, 22, 7, 0, 0xA2);
    m.cell(0, 23, 8, kInstrument, 0x21);
    m.cell(0, 40, 4, 0, 0x03);
    // The format's unused commands do nothing.
    const uint8_t unused[] = {0x02, 0x04, 0x07, 0x0F, 0x35, 0x47, 0x52, 0x7A, 0x84, 0x99, 0xE3};
    for (size_t i = 0; i < sizeof unused; ++i) m.cell(0, 50 + i, 6, 13, unused[i]);
    return m;
}

// Volume effects and the fade on voices whose level bytes carry key-scale
// bits, stored plain (bit 6 clear) and flipped (bit 6 set): the KSL bits the
// card gets are those of the level after the flip.
Module levels_with_key_scale() {
    Module m(1);
    m.set_instrument(0, voice(0x85, 0x4A, 0x01));  // additive: KSL 2 / KSL 3 after the flip
    m.set_instrument(1, voice(0xC3, 0x7F, 0x0E));  // FM: KSL 1 / KSL 3 after the flip
    m.set_instrument(2, voice(0x40, 0x80, 0x0B));  // 40h -> C0h, 80h stays
    m.set_orders({0, 0xFF});
    for (uint8_t ch = 0; ch < 3; ++ch) {
        m.cell(0, 0, ch, uint8_t(20 + ch), 0xA5);
        m.cell(0, 1, ch, 0, 0xB6);
        m.cell(0, 2, ch, 0, 0xC7);
        m.cell(0, 3, ch, 0, 0xCF);
    }
    m.cell(0, 4, 0, 0, 0x03);
    return m;
}

Module rhythm() {
    Module m(1);
    m.set_orders({0, 0xFF});
    m.cell(0, 0, 0, 13, 0x05);
    m.cell(0, 1, 6, 13, 0);
    m.cell(0, 2, 7, 49, 0);
    m.cell(0, 3, 8, 61, 0);
    m.cell(0, 4, 6, 25, 0);      // struck again: its bit cleared first
    m.cell(0, 5, 6, kPause, 0);  // a pause leaves the drum bits alone
    m.cell(0, 6, 7, 0, 0x12);    // a slide on a drum channel
    m.cell(0, 7, 0, 0, 0x06);    // back to melodic channels
    m.cell(0, 8, 7, 30, 0);
    m.cell(0, 9, 8, 30, 0);
    m.cell(0, 10, 2, 0, 0x05);
    m.cell(0, 11, 8, kInstrument, 3);
    m.cell(0, 12, 8, 20, 0);
    m.cell(0, 13, 6, 20, 0);
    return m;
}

Module order_list() {
    Module m(4);
    // 0, 1 (broken off at row 5), a jump back to position 1 taken once
    // through a position jump effect, then 2 and 3, and FFh to the start.
    m.set_orders({0, 1, 2, 3, 0x81, 0xFF});
    for (size_t p = 0; p < 4; ++p)
        for (size_t r = 0; r < 64; r += 3) m.cell(p, r, p, uint8_t(1 + p * 20 + r), 0);
    m.cell(1, 5, 8, 0, 0x01);   // pattern break
    m.cell(2, 10, 8, 0, 0xD3);  // to position 4, the jump to position 1
    m.cell(3, 63, 8, 0, 0x01);  // a break on the last row changes nothing
    return m;
}

TEST(KitVersusAdplug, NotesPausesAndInstruments) { expect_same_writes(notes_and_instruments().bytes, 2 * 128 + 40); }
TEST(KitVersusAdplug, Effects) { expect_same_writes(effects().bytes, 2 * 128 + 8); }
TEST(KitVersusAdplug, LevelsKeepTheKeyScaleBits) { expect_same_writes(levels_with_key_scale().bytes, 2 * 40); }
TEST(KitVersusAdplug, RhythmMode) { expect_same_writes(rhythm().bytes, 40); }
TEST(KitVersusAdplug, OrderListBreaksAndJumps) { expect_same_writes(order_list().bytes, 8 * 128); }

std::vector<uint8_t> built_in_module() {
    std::ifstream f(std::string(RETRACE_SOURCE_DIR) + "/assets/music.hsc", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The whole built-in song once through and into its second pass.
TEST(KitVersusAdplug, BuiltInModuleOnePassAndMore) {
    const std::vector<uint8_t> module = built_in_module();
    ASSERT_GE(module.size(), kPatternOffset + kPatternBytes);
    expect_same_writes(module, 30 * 128);
}

}  // namespace
}  // namespace music_test
