// The AdLib card: a YM3812 (OPL2) at ports 388h/389h.
//
// Ports:
//   388h  write: register index      read: status
//         status bit 7 = IRQ (either timer flag), bit 6 = timer 1 overflow,
//         bit 5 = timer 2 overflow
//   389h  write: data for the selected register
// Timer registers (handled here; the sound chip emulator has none):
//   02h  timer 1 preset, counts up in 80 us steps, overflows after 256 - preset
//   03h  timer 2 preset, 320 us steps
//        A counter loads its preset when it is started and at each overflow,
//        so a new preset written while it runs counts from the next overflow.
//   04h  bit 7: reset both flags (other bits ignored); otherwise
//        bit 6 masks timer 1, bit 5 masks timer 2, bit 0 starts/stops
//        timer 1, bit 1 starts/stops timer 2 (a start bit written to a
//        running timer leaves its count alone)
// Every other write goes to the OPL emulator (AdPlug's Nuked OPL3 in OPL2
// use), whose output is 49,716 Hz stereo.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ac_coupling.h"
#include "clock.h"
#include "timeline.h"

class Copl;

namespace pc {

class Ports;

class Adlib {
public:
    static constexpr uint16_t kIndexPort = 0x388;
    static constexpr uint16_t kDataPort = 0x389;

    Adlib();
    ~Adlib();

    // Registers 388h and 389h in the machine's port table. A status read is
    // a poll (a timer test waits on it); a data write takes effect from the
    // sample due at that dot on.
    void attach(Ports& ports, Timeline& time);

    // The output as the clock passes: generates every sample due by dot t
    // (sample n is due at opl_sample_time(n)) and hands it to on_output.
    void advance(dots t);
    // Receives the output as it is generated (interleaved stereo frames).
    std::function<void(const int16_t* samples, size_t frames)> on_output;

    uint8_t status(dots now);
    // The first dot after `now` at which the status can change (a running
    // timer overflowing), or ~0 when nothing will change.
    dots next_status_change(dots now) const;
    void write_index(uint8_t index) { index_ = index; }
    void write_data(uint8_t value, dots now);

    // Every register write, in order, with its time (for captures).
    std::function<void(dots when, uint8_t reg, uint8_t value)> on_write;

private:
    struct Timer {
        uint8_t preset = 0;  // the register
        uint8_t loaded = 0;  // the preset the count in progress started from
        bool running = false;
        bool masked = false;
        bool flag = false;
        dots started = 0;  // when the count in progress started
        dots step = 0;     // dots per count
        dots overflow_time() const { return started + step * (256u - loaded); }
    };
    void update_timers(dots now);
    // Generates `frames` stereo samples of the card's line output into
    // `out` (the chip's output through the output stage).
    void generate(int16_t* out, size_t frames);

    std::unique_ptr<Copl> opl_;
    AcCoupling output_stage_;
    uint8_t index_ = 0;
    Timer t1_, t2_;
    StatusPoll status_poll_;
    uint64_t samples_ = 0;  // samples generated so far
    std::vector<int16_t> buffer_;
};

}  // namespace pc
