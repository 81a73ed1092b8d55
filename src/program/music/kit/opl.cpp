// The card reached through its two ports: status reads, and register writes
// with the waits the YM3812 needs.
#include "opl.h"

#include "../../../platform/hw.h"

namespace kit {

uint16_t card_base;

uint8_t reads_after_index = kMostReadsAfterIndex;
uint8_t reads_after_data = kMostReadsAfterData;

namespace {
// A YM3812 takes its next access 12 cycles of its 3.58 MHz clock after an
// index write (3.3 us) and 84 after a data write (23 us).
constexpr uint32_t kIndexWaitNs = 3300;
constexpr uint32_t kDataWaitNs = 23000;
// Waited a quarter longer, for a read that comes out faster in the sample
// than in the music.
constexpr uint32_t kMarginPercent = 125;
constexpr uint64_t kPitHz = 1193182;

// A wait, margin included, in thousandths of a PIT clock.
constexpr uint32_t milliclocks(uint32_t ns) { return uint32_t(uint64_t(ns) * kPitHz * kMarginPercent / 100 / 1000000); }

// The fewest of the sample's reads (kTimedReads of them in `clocks`) that
// last `wait` thousandths of a PIT clock, within 1 and `most`.
uint8_t reads_for(uint32_t wait, uint16_t clocks, uint8_t most) {
    if (clocks == 0) return most;
    const uint32_t per_sample = 1000u * clocks;
    const uint32_t reads = (wait * kTimedReads + per_sample - 1) / per_sample;
    if (reads < 1) return 1;
    return reads > most ? most : uint8_t(reads);
}
}  // namespace

// Out of line, so that the detection's sample and every write wait run the
// very same loop.
[[gnu::noinline]] void wait_status_reads(uint8_t reads) {
    for (uint8_t i = 0; i < reads; ++i) hw::in8(card_base);
}

void set_write_wait(uint16_t clocks) {
    reads_after_index = reads_for(milliclocks(kIndexWaitNs), clocks, kMostReadsAfterIndex);
    reads_after_data = reads_for(milliclocks(kDataWaitNs), clocks, kMostReadsAfterData);
}

uint8_t card_status() { return hw::in8(card_base); }

void card_write(uint8_t reg, uint8_t value) {
    hw::out8(card_base, reg);
    wait_status_reads(reads_after_index);
    hw::out8(uint16_t(card_base + 1), value);
    wait_status_reads(reads_after_data);
}

}  // namespace kit
