// The kit on an emulated PC, driven as the frame loop drives it: the BIOS
// tick goes IRQ 0 -> INT 08h -> INT 1Ch into the kit's handler, and each
// poll runs with interrupts disabled. Every register write that reaches the
// card is recorded.
#pragma once

#include <memory>
#include <vector>

#include "adplug_oracle.h"
#include "pc/machine.h"
#include "platform/host/door.h"

namespace music_test {

class KitRun {
public:
    // `module`: the bytes the program finds as its built-in module (empty:
    // the module the build embedded).
    explicit KitRun(bool sound_card, const std::vector<uint8_t>& module = {});
    ~KitRun();

    pc::Machine& machine() { return *machine_; }
    door::Image& image() { return door_->image(); }

    // The program's own calls. Each step ends with the card's sound so far
    // handed to the machine's on_audio.
    bool detect();
    Writes start();
    Writes stop();
    // Lets the clock run to the next BIOS tick, then polls.
    Writes tick();
    // Polls without letting time pass.
    Writes poll();
    // Lets the clock run over `n` BIOS ticks without polling.
    void let_ticks_pass(int n);

    const Writes& all_writes() const { return all_; }

private:
    Writes take();
    Writes settle();  // the sound so far delivered, then take()
    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<door::Attachment> door_;
    Writes pending_;
    Writes all_;
};

// What the kit writes before the song's own start: every channel keyed off
// with the fastest release and the drums stopped.
Writes silence_writes(const std::vector<uint16_t>& frequencies = {});

}  // namespace music_test
