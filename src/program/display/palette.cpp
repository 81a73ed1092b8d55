// Palette tables, the blackening of the DAC at start-up and the two effects
// that rewrite it every frame while the display is blanked.
//
// The DAC takes an index at 3C8h and then red, green, blue at 3C9h, advancing
// its index after every third byte, so a run of consecutive colours is one
// index write and one block of data bytes.
#include "palette.h"

#include "../../platform/hw.h"
#include "vga_ports.h"

int16_t scroller_colour_set;
uint8_t fade_frame_count;
uint16_t cycle_position;
cycle_direction_code cycle_direction;
uint16_t cycle_frame_count;

// Three repeats of a 42-colour rainbow (yellow -> magenta -> cyan -> yellow),
// so 80 consecutive colours can be sent from any position 0-42 without a
// wrap. Entries 122-125 are never sent. Laid out by hand, six colours a line
// (the formatter would put one number a line).
// clang-format off
uint8_t CycleTable[kCycleTableColours * 3] = {
    // first repeat
    14,14, 0, 14,13, 1, 14,12, 2, 14,11, 3, 14,10, 4, 14, 9, 5,
    14, 8, 6, 14, 7, 7, 14, 6, 8, 14, 5, 9, 14, 4,10, 14, 3,11,
    14, 2,12, 14, 1,13, 14, 0,14, 13, 1,14, 12, 2,14, 11, 3,14,
    10, 4,14,  9, 5,14,  8, 6,14,  7, 7,14,  6, 8,14,  5, 9,14,
     4,10,14,  3,11,14,  2,12,14,  1,13,14,  0,14,14,  1,14,13,
     2,14,12,  3,14,11,  4,14,10,  5,14, 9,  6,14, 8,  7,14, 7,
     8,14, 6,  9,14, 5, 10,14, 4, 11,14, 3, 12,14, 2, 13,14, 1,
    // second repeat
    14,14, 0, 14,13, 1, 14,12, 2, 14,11, 3, 14,10, 4, 14, 9, 5,
    14, 8, 6, 14, 7, 7, 14, 6, 8, 14, 5, 9, 14, 4,10, 14, 3,11,
    14, 2,12, 14, 1,13, 14, 0,14, 13, 1,14, 12, 2,14, 11, 3,14,
    10, 4,14,  9, 5,14,  8, 6,14,  7, 7,14,  6, 8,14,  5, 9,14,
     4,10,14,  3,11,14,  2,12,14,  1,13,14,  0,14,14,  1,14,13,
     2,14,12,  3,14,11,  4,14,10,  5,14, 9,  6,14, 8,  7,14, 7,
     8,14, 6,  9,14, 5, 10,14, 4, 11,14, 3, 12,14, 2, 13,14, 1,
    // third repeat
    14,14, 0, 14,13, 1, 14,12, 2, 14,11, 3, 14,10, 4, 14, 9, 5,
    14, 8, 6, 14, 7, 7, 14, 6, 8, 14, 5, 9, 14, 4,10, 14, 3,11,
    14, 2,12, 14, 1,13, 14, 0,14, 13, 1,14, 12, 2,14, 11, 3,14,
    10, 4,14,  9, 5,14,  8, 6,14,  7, 7,14,  6, 8,14,  5, 9,14,
     4,10,14,  3,11,14,  2,12,14,  1,13,14,  0,14,14,  1,14,13,
     2,14,12,  3,14,11,  4,14,10,  5,14, 9,  6,14, 8,  7,14, 7,
     8,14, 6,  9,14, 5, 10,14, 4, 11,14, 3, 12,14, 2, 13,14, 1,
};
// clang-format on

// The scroller's live colours start as the strip background, so the glyphs
// are invisible until the fade brings them up.
uint8_t scroller_colours[kScrollerColourCount * 3] = {
    1, 4, 3, 1, 4, 3, 1, 4, 3, 1, 4, 3, 1, 4, 3, 1, 4, 3, 1, 4, 3,
};

// The asset set's (load_colour_tables copies them in before the scaling).
uint8_t ScrollerColourSets[kScrollerColourSetCount * kScrollerColourCount * 3];

namespace {

constexpr uint8_t kFadeFrames = 4;  // one fade step every fourth frame
constexpr uint16_t kCycleReverseFrames = 300;
constexpr uint16_t kCycleWrap = 42;          // positions 0 and 42 show the same colours
constexpr uint16_t kBlackenedColours = 255;  // 0-254; 255 keeps its mode 13h value

}  // namespace

void scale_to_dac(uint8_t* table, uint16_t bytes) {
    for (uint16_t i = 0; i < bytes; ++i) table[i] = uint8_t(table[i] << 2);
}

void send_dac_colours(uint8_t first, const uint8_t* colours, uint16_t bytes) {
    hw::out8(vga::kDacWriteIndex, first);
    hw::out8_block(vga::kDacData, colours, bytes);
}

void load_palette_tables() {
    scale_to_dac(CycleTable, sizeof CycleTable);
    scale_to_dac(scroller_colours, sizeof scroller_colours);
    scale_to_dac(ScrollerColourSets, sizeof ScrollerColourSets);
}

void black_palette() {
    hw::disable_interrupts();
    for (uint16_t i = 0; i < kBlackenedColours; ++i) {
        hw::out8(vga::kDacWriteIndex, uint8_t(i));
        hw::out8(vga::kDacData, 0);
        hw::out8(vga::kDacData, 0);
        hw::out8(vga::kDacData, 0);
    }
    hw::enable_interrupts();
}

void fade_scroller_colours() {
    hw::disable_interrupts();
    // The DAC gets the colours of the previous step; the new step shows next
    // frame.
    send_dac_colours(kScrollerColourIndex, scroller_colours, sizeof scroller_colours);
    if (++fade_frame_count == kFadeFrames) {
        fade_frame_count = 0;
        // A set the table does not hold is ignored: the colours stay where
        // the fade has brought them until a valid set is chosen.
        if (uint16_t(scroller_colour_set) < kScrollerColourSetCount) {
            const uint8_t* target = ScrollerColourSets + uint16_t(scroller_colour_set) * sizeof scroller_colours;
            for (uint16_t k = 0; k < sizeof scroller_colours; ++k) {
                if (target[k] > scroller_colours[k]) {
                    ++scroller_colours[k];
                } else if (target[k] < scroller_colours[k]) {
                    --scroller_colours[k];
                }
            }
        }
    }
    hw::enable_interrupts();
}

void cycle_colours() {
    hw::disable_interrupts();
    send_dac_colours(kCycleColourIndex, CycleTable + cycle_position * 3, kCycleShownColours * 3);
    if (++cycle_frame_count == kCycleReverseFrames) {
        cycle_frame_count = 0;
        cycle_direction = cycle_direction == cycle_direction_code::forward ? cycle_direction_code::backward
                                                                           : cycle_direction_code::forward;
    }
    if (cycle_direction == cycle_direction_code::forward) {
        if (cycle_position == kCycleWrap) cycle_position = 0;
        ++cycle_position;
    } else {
        if (cycle_position == 0) cycle_position = kCycleWrap + 1;
        --cycle_position;
    }
    hw::enable_interrupts();
}
