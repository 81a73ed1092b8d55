// Starting modules for the kit's fuzzer: together they reach every effect
// (on a melodic and an additive voice, with and without a note, in rhythm
// mode on the drum channels), every kind of order-list entry (pattern, jump,
// FFh, a target past the list, a jump to a jump, a list without a jump, a
// pattern past the module's end), instrument changes and level bytes whose
// bit 6 flips bit 7, and modules cut short inside each part of the layout.
#pragma once

#include <cstdint>
#include <vector>

#include "../module_builder.h"

namespace kit_fuzz {

inline std::vector<std::vector<uint8_t>> seed_modules() {
    using music_test::Module;
    std::vector<std::vector<uint8_t>> seeds;

    // Every effect, one per row, on channel 0 (melodic) and 1 (additive), a
    // note on some rows and none on others; speed 1 first so a short run
    // gets through the pattern.
    {
        Module m(2);
        m.set_orders({0, 1, 0xFF});
        const uint8_t effects[] = {0xF0, 0x00, 0x03, 0x13, 0x1F, 0x24, 0x2F, 0x65, 0x60, 0xA3, 0xB7, 0xC5,
                                   0xC0, 0x05, 0x06, 0x04, 0x30, 0x40, 0x50, 0x70, 0x80, 0x90, 0xE1};
        uint8_t row = 0;
        for (uint8_t e : effects) {
            m.cell(0, row, 0, uint8_t(row % 2 ? 0x00 : 1 + row * 3), e);
            m.cell(0, row, 1, uint8_t(row % 3 ? 0x7F : 25 + row), e);
            ++row;
        }
        // Rhythm mode with notes on the drum channels, then off again.
        m.cell(0, row, 0, 0x00, 0x05);
        for (uint8_t ch = 6; ch < 9; ++ch) m.cell(0, uint8_t(row + 1), ch, uint8_t(30 + ch), 0x00);
        m.cell(0, uint8_t(row + 2), 2, 40, 0x06);
        m.cell(0, uint8_t(row + 3), 7, 41, 0x00);
        // Instrument changes, numbers past the table included (they wrap at 128).
        m.cell(1, 0, 0, 0x80, 0x05);
        m.cell(1, 0, 3, 0xFF, 0xFF);
        m.cell(1, 1, 0, 12, 0x12);
        m.cell(1, 2, 0, 0x00, 0x22);
        m.cell(1, 3, 0, 0x61, 0x11);  // a pause note with a slide
        m.cell(1, 4, 0, 0x00, 0x01);  // pattern break
        m.set_instrument(1, music_test::voice(0x7F, 0x40, 0x01, 3));
        m.set_instrument(5, music_test::voice(0xC0, 0x80, 0x0E, 15));
        seeds.push_back(m.bytes);
    }

    // Order lists: a jump to a jump, FFh, a target past 48, a pattern past
    // the module's end, a position jump effect, a list with no jump at all.
    const std::vector<std::vector<uint8_t>> orders = {
        {0, 0x82, 0x81, 1}, {1, 0xFF}, {0, 0xB1}, {0, 5, 0x80}, {0x81, 0, 1}, std::vector<uint8_t>(51, 0),
    };
    for (const std::vector<uint8_t>& o : orders) {
        Module m(2);
        m.set_orders(o);
        m.cell(0, 0, 0, 0x00, 0xF0);
        m.cell(0, 1, 0, 13, 0xD2);  // jump to song position 3
        m.cell(1, 0, 0, 0x00, 0xF0);
        m.cell(1, 2, 4, 50, 0x01);
        seeds.push_back(m.bytes);
    }

    // Cut short: inside the instruments, the order list, a pattern.
    for (size_t size : {size_t(0), size_t(7), music_test::kOrderOffset + 3, music_test::kPatternOffset + 100}) {
        Module m(1);
        m.cell(0, 0, 0, 20, 0xF0);
        m.cell(0, 1, 0, 0x80, 0x02);
        m.bytes.resize(size);
        seeds.push_back(m.bytes);
    }
    return seeds;
}

}  // namespace kit_fuzz
