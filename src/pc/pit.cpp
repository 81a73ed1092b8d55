// The 8253's channel 0: the count as the clock gives it, and the counter
// latch that a program uses to read it without tearing the two bytes apart.
#include "pit.h"

#include "ports.h"

namespace pc {

namespace {
constexpr uint8_t kChannelBits = 0xC0;  // control word bits 7-6: channel
constexpr uint8_t kAccessBits = 0x30;   // bits 5-4: 00 = counter latch
constexpr uint8_t kLatchChannel0 = 0x00;
constexpr uint16_t kCountsPerClock = 2;  // mode 3 with an even divisor
}  // namespace

void Pit::attach(Ports& ports, Timeline& time) {
    time_ = &time;
    ports.register_read(kChannel0Port, kChannel0Port, *this,
                        [](Pit& pit, uint16_t) { return pit.in8(pit.time_->now()); });
    ports.register_write(kControlPort, kControlPort, *this,
                         [](Pit& pit, uint16_t, uint8_t value) { pit.write_control(value, pit.time_->now()); });
}

uint16_t Pit::count(dots now) {
    // Rounded up, as bios_tick_time rounds the tick down: at the dot at which
    // IRQ 0 rises the count has just come to 0.
    const uint64_t clocks = (now * kPitHz + kDotClockHz - 1) / kDotClockHz;
    return uint16_t(0u - uint16_t(clocks * kCountsPerClock));
}

uint8_t Pit::in8(dots now) {
    const uint16_t value = latched_ ? latch_ : count(now);
    const bool high = high_next_;
    high_next_ = !high_next_;
    if (high) latched_ = false;  // both bytes read: the latch lets go
    return uint8_t(high ? value >> 8 : value);
}

void Pit::write_control(uint8_t value, dots now) {
    if ((value & (kChannelBits | kAccessBits)) != kLatchChannel0) return;
    // A second latch command before the first latch was read is ignored.
    if (latched_) return;
    latch_ = count(now);
    latched_ = true;
}

}  // namespace pc
