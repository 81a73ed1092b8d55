// The card reached through its two ports: status reads, and register writes
// with the waits the YM3812 needs.
#include "opl.h"

#include "../../platform/hw.h"

namespace kit {

uint16_t card_base;

namespace {
// A YM3812 needs 3.3 us after an index write and 23 us after a data write
// before it takes the next access; a status read lasts about 1 us on the bus.
constexpr int kReadsAfterIndex = 6;
constexpr int kReadsAfterData = 35;

void settle(int reads) {
    for (int i = 0; i < reads; ++i) hw::in8(card_base);
}
}  // namespace

uint8_t card_status() { return hw::in8(card_base); }

void card_write(uint8_t reg, uint8_t value) {
    hw::out8(card_base, reg);
    settle(kReadsAfterIndex);
    hw::out8(uint16_t(card_base + 1), value);
    settle(kReadsAfterData);
}

}  // namespace kit
