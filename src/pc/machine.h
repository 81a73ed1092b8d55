// The emulated PC: one clock, one megabyte of real-mode memory, the port
// table and the devices wired to it, the interrupt flag and the vector table.
//
// Time moves only where real hardware would make a program wait: a status
// poll that finds nothing new moves the clock to that port's next change.
// Every device catches up with the clock when it moves, so a run is the same,
// dot for dot, every time. The machine knows nothing of the program it runs:
// a door (src/platform/host) loads the program's image and reaches the
// machine through the operations below.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "adlib.h"
#include "bios.h"
#include "clock.h"
#include "cpu.h"
#include "dos.h"
#include "keyboard.h"
#include "pic.h"
#include "pit.h"
#include "ports.h"
#include "timeline.h"
#include "vga.h"

namespace pc {

// A fault the real machine would turn into a hang or a crash (an INT through
// a vector that points nowhere, a far access past 1 MB).
struct MachineFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct MachineConfig {
    bool sound_card = true;  // an AdLib card at 388h
    // False: nobody takes the card's sound, so it makes no samples (its
    // timers, status and register writes are as ever).
    bool sound_heard = true;
    // False: nobody looks at the pictures, so the VGA draws none (frames
    // come as ever, with their number and DAC; the beam's timing is the same).
    bool pictures_seen = true;
    std::string command_tail = " ";  // the raw bytes DOS puts at PSP:81h
    // The card's OPL emulator on a thread of its own (the same samples
    // either way; in place they are made on the machine's thread).
    bool opl_thread = true;
};

constexpr uint32_t kMemorySize = 0x100000;

class Machine final : public Timeline {
public:
    using HostHandler = std::function<void(Registers&)>;

    explicit Machine(const MachineConfig& config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // ------------------------------------------------------------- time
    // Moves the clock forward to t: devices catch up (scan lines, frames,
    // BIOS ticks, OPL samples, AdLib timers) and due interrupts are taken.
    void advance_to(dots t);
    // The timer's IRQ 0 edges so far (8253 channel 0, one per BIOS tick).
    uint64_t bios_ticks() const { return bios_ticks_; }

    // ------------------------------------------------------------- ports
    uint8_t in8(uint16_t port) {
        if (port < PortAccesses::kPorts) ++port_accesses.reads[port];
        return ports.in8(port);
    }
    void out8(uint16_t port, uint8_t value) {
        if (port < PortAccesses::kPorts) ++port_accesses.byte_writes[port];
        ports.out8(port, value);
    }
    void out16(uint16_t port, uint16_t value) {
        if (port < PortAccesses::kPorts) ++port_accesses.word_writes[port];
        ports.out16(port, value);
    }
    void out8_block(uint16_t port, const uint8_t* data, uint16_t count) {
        if (port < PortAccesses::kPorts) port_accesses.byte_writes[port] += count;
        ports.out8_block(port, data, count);
    }
    // The program's port accesses so far, by port (the ISA decodes 000h-3FFh):
    // IN, OUT of a byte (REP OUTSB one per byte), OUT of a word. Counted for
    // the bus estimate (bench/bus_count.cpp); nothing depends on them.
    struct PortAccesses {
        static constexpr uint16_t kPorts = 0x400;
        std::array<uint64_t, kPorts> reads{}, byte_writes{}, word_writes{};
    };
    PortAccesses port_accesses;

    // ------------------------------------------------------------- memory
    uint8_t* memory() { return memory_.data(); }
    uint8_t read8(uint16_t segment, uint16_t offset) const { return memory_[linear(segment, offset) % kMemorySize]; }
    void write8(uint16_t segment, uint16_t offset, uint8_t value) {
        memory_[linear(segment, offset) % kMemorySize] = value;
    }
    static uint32_t linear(uint16_t segment, uint16_t offset) { return (uint32_t(segment) << 4) + offset; }

    // ------------------------------------------------------------- interrupts
    bool interrupts_enabled() const { return interrupt_flag_; }
    void cli() { interrupt_flag_ = false; }
    void sti();
    // INT n: calls whatever the vector table entry points at.
    void software_interrupt(uint8_t vector, Registers& r);
    // Makes `h` reachable at segment:offset (a vector or a far call can then
    // name it). Returns that address.
    FarPtr install_handler(uint16_t segment, HostHandler h);
    void set_vector(uint8_t vector, FarPtr p);
    FarPtr vector(uint8_t vector) const;

    // ------------------------------------------------------------- devices
    Ports ports;
    Vga vga;
    Pic pic;
    Pit pit;
    KeyboardController keyboard;
    Bios bios;
    Dos dos;
    Adlib* adlib() { return adlib_.get(); }

    // ------------------------------------------------------------- host side
    // Called after each scanned-out frame (the program is then between two
    // instructions; the front end may feed keys, pace, present).
    std::function<void(const Frame&)> on_frame;
    // Receives the card's output (interleaved stereo), in order, a little
    // after the clock has passed it (Adlib::advance says how much).
    std::function<void(const int16_t* samples, size_t frames)> on_audio;
    // Hands every sample due so far to on_audio, waiting for the card to make
    // it (at the end of a run, or before looking at the sound so far).
    void flush_audio();

    const MachineConfig& config() const { return config_; }

private:
    void wire_devices();
    void deliver_interrupts();
    void catch_up(dots t) override { advance_to(t); }
    // The first dot at which a device has work: a BIOS tick, a beam event,
    // an OPL sample.
    dots next_device_work() const;

    MachineConfig config_;
    bool interrupt_flag_ = true;
    std::vector<uint8_t> memory_;
    std::map<uint32_t, HostHandler> handlers_;  // by linear address
    uint16_t next_handler_offset_[0x10000 >> 12] = {};
    uint64_t bios_ticks_ = 0;
    dots next_tick_time_ = bios_tick_time(1);  // of tick bios_ticks_ + 1
    std::unique_ptr<Adlib> adlib_;
};

}  // namespace pc
