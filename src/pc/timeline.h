// The machine's one clock as a device sees it, and the rule that makes a run
// deterministic: time moves only where the program would wait on hardware.
#pragma once

#include <cstdint>

#include "clock.h"

namespace pc {

constexpr dots kNever = ~dots(0);

class Timeline {
public:
    dots now() const { return now_; }
    // The program spins on a port until dot t: every device catches up and due
    // interrupts are taken on the way. Most waits cross nothing (a status bit
    // changes twice a scan line, a device has work a few times a frame): they
    // only move the clock.
    void wait_until(dots t) {
        if (!move_quietly(t)) catch_up(t);
    }
    // The same for a wait that crosses nothing but the clock: moves it to t
    // and says true, or says false and leaves it alone.
    bool move_quietly(dots t) {
        if (t >= quiet_until_) return false;
        now_ = t > now_ ? t : now_;
        return true;
    }
    // The same for a wait known to move the clock forward.
    bool move_quietly_forward(dots t) {
        if (t >= quiet_until_) return false;
        now_ = t;
        return true;
    }
    // A device's work came earlier than the machine was told: the next wait
    // goes the full way.
    void work_moved_earlier() { quiet_until_ = 0; }

protected:
    ~Timeline() = default;
    // Moves the clock to t with every device's work on the way, and sets
    // quiet_until_ again.
    virtual void catch_up(dots t) = 0;

    dots now_ = 0;
    // No device has work at a dot before this one, nor at a dot a move below
    // it ends at, and no interrupt waits to be taken: such a move changes
    // nothing but the clock.
    dots quiet_until_ = 0;
};

// A status register that a program polls. A read that finds the value the
// previous read found means the program would go on reading until the
// hardware changes it, so the clock moves to that change first.
class StatusPoll {
public:
    // peek(t): the status at t without side effects; next_change(t): the
    // first dot after t at which it changes, or kNever; read(t): the port
    // read itself.
    template <typename Peek, typename NextChange, typename Read>
    uint8_t poll(Timeline& time, Peek peek, NextChange next_change, Read read) {
        if (peek(time.now()) == last_) {
            const dots next = next_change(time.now());
            if (next != kNever) time.wait_until(next);
        }
        last_ = read(time.now());
        return last_;
    }

private:
    uint8_t last_ = 0xFF;
};

}  // namespace pc
