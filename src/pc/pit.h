// The 8253 timer's channel 0 as the BIOS leaves it: mode 3 (square wave) with
// the divisor 65,536 (written as 0), clocked at 1,193,182 Hz. Its output
// rises at each BIOS tick (IRQ 0, raised by the machine at bios_tick_time);
// in mode 3 the count falls by two each clock from 65,536 to 0 twice a
// period, so at clock c it reads (-2c) mod 65,536.
//
// Ports:
//   43h  write: control word; 00h (channel 0, counter latch) holds the
//        count until both of its bytes have been read. Control words that
//        would reprogram a channel are not modelled: nothing here sends them.
//   40h  read: channel 0's count (the latched one if latched), low byte
//        first, then high byte.
#pragma once

#include <cstdint>

#include "clock.h"
#include "timeline.h"

namespace pc {

class Ports;

class Pit {
public:
    static constexpr uint16_t kChannel0Port = 0x40;
    static constexpr uint16_t kControlPort = 0x43;

    // Registers 40h (read) and 43h (write) in the machine's port table.
    void attach(Ports& ports, Timeline& time);

    uint8_t in8(dots now);
    void write_control(uint8_t value, dots now);

    // Channel 0's count at dot `now`.
    static uint16_t count(dots now);

private:
    Timeline* time_ = nullptr;
    uint16_t latch_ = 0;
    bool latched_ = false;
    bool high_next_ = false;  // the next read of 40h gives the high byte
};

}  // namespace pc
