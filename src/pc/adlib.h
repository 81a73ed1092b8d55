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
// Every other write goes to the OPL emulator (opl_chip.h: AdPlug's Nuked OPL3
// with only its OPL2 computed), whose output is 49,716 Hz stereo; it runs on a
// thread of its own (opl_thread.h), so the sound arrives a little after the
// clock has passed it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ac_coupling.h"
#include "clock.h"
#include "opl_thread.h"
#include "timeline.h"

namespace pc {

class Ports;

class Adlib {
public:
    static constexpr uint16_t kIndexPort = 0x388;
    static constexpr uint16_t kDataPort = 0x389;

    // A card whose sound nobody hears (`heard` false) runs no OPL emulator:
    // advance() and drain() make nothing, everything else is the same. With
    // `opl_thread` false the emulator runs in place, on the caller's thread.
    explicit Adlib(bool heard = true, bool opl_thread = true);
    ~Adlib();

    // Registers 388h and 389h in the machine's port table. A status read is
    // a poll (a timer test waits on it); a data write takes effect from the
    // sample due at that dot on.
    void attach(Ports& ports, Timeline& time);

    // The line output (the chip's output through the output stage) as the
    // clock passes: every sample due by dot t (sample n is due at
    // opl_sample_time(n)) is made on the OPL thread and reaches on_output in
    // order, on this thread, at most OplThread::kMaxBlocksInFlight blocks
    // later; drain() waits for all that is due and hands it over.
    void advance(dots t);
    // The first dot at which advance() has work (kNever when nobody hears
    // the card).
    dots next_sample_due() const { return opl_ ? next_sample_time_ : kNever; }
    void drain() {
        if (opl_) opl_->drain(line_out_);
    }
    // Receives the output (interleaved stereo frames).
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

    Timeline* time_ = nullptr;
    std::unique_ptr<OplThread> opl_;  // none when nobody hears the card
    AcCoupling output_stage_;
    OplThread::Sink line_out_;  // output_stage_, then on_output
    uint8_t index_ = 0;
    Timer t1_, t2_;
    StatusPoll status_poll_;
    dots next_sample_time_ = 0;  // when the first sample not yet due is due
};

}  // namespace pc
