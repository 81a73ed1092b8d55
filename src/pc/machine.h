// The emulated PC: one clock, one megabyte of real-mode memory, the port bus
// and the devices behind it, the interrupt flag and the vector table.
//
// The program runs natively and reaches this machine only through the door
// (src/platform/hw.h, implemented in door.cpp). Time moves only where real
// hardware would make the program wait: a status poll that finds nothing new
// moves the clock to that port's next change. Every device catches up with the
// clock when it moves, so a run is the same, dot for dot, every time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "adlib.h"
#include "clock.h"
#include "keyboard.h"
#include "pic.h"
#include "pit.h"
#include "vga.h"
#include "../platform/hw.h"

namespace pc {

// Thrown through the program when it terminates (DOS function 4Ch).
struct ProgramExit {
    int code;
};

// A fault the real machine would turn into a hang or a crash (an INT through
// a vector that points nowhere, a far access past 1 MB).
struct MachineFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct MachineConfig {
    bool sound_card = true;  // an AdLib card at 388h
    std::string command_tail = " ";  // the raw bytes DOS puts at PSP:81h
};

// Real-mode memory map of the emulated PC.
constexpr uint32_t kMemorySize = 0x100000;
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kPspSegment = 0x1000;        // where "DOS" loaded us
constexpr uint16_t kProgramCodeSegment = 0x1010;  // our handlers' segment
constexpr uint16_t kBiosSegment = 0xF000;         // the BIOS's own handlers
constexpr uint16_t kDosSegment = 0x0070;          // DOS's handlers
// The program's near objects that it hands to DOS by address appear at
// kProgramCodeSegment:kNearObjectOffset + n, apart from its handlers.
constexpr uint16_t kNearObjectOffset = 0x8000;

class Machine {
public:
    using HostHandler = std::function<void(hw::regs&)>;

    explicit Machine(const MachineConfig& config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // ------------------------------------------------------------- time
    dots now() const { return now_; }
    // Moves the clock forward to t: devices catch up (scan lines, frames,
    // BIOS ticks, OPL samples, AdLib timers) and due interrupts are taken.
    void advance_to(dots t);

    // ------------------------------------------------------------- ports
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);

    // ------------------------------------------------------------- memory
    uint8_t* memory() { return memory_.data(); }
    uint8_t read8(uint16_t segment, uint16_t offset) const;
    void write8(uint16_t segment, uint16_t offset, uint8_t value);
    static uint32_t linear(uint16_t segment, uint16_t offset) {
        return (uint32_t(segment) << 4) + offset;
    }

    // ------------------------------------------------------------- interrupts
    bool interrupts_enabled() const { return interrupt_flag_; }
    void cli() { interrupt_flag_ = false; }
    void sti();
    // INT n: calls whatever the vector table entry points at.
    void software_interrupt(uint8_t vector, hw::regs& r);
    // Makes `h` reachable at segment:offset (a vector or a far call can then
    // name it). Returns that address.
    hw::far_ptr install_handler(uint16_t segment, HostHandler h);
    // Points vector n at a far address.
    void set_vector(uint8_t vector, hw::far_ptr p);
    hw::far_ptr vector(uint8_t vector) const;

    // ------------------------------------------------------------- devices
    Vga vga;
    Pic pic;
    Pit pit;
    KeyboardController keyboard;
    Adlib* adlib() { return adlib_.get(); }
    uint64_t bios_ticks() const { return bios_ticks_; }

    // ------------------------------------------------------------- host side
    // Called after each scanned-out frame (the program is then between two
    // instructions; the front end may feed keys, pace, present).
    std::function<void(const Frame&)> on_frame;
    // Receives the card's output as it is generated (interleaved stereo).
    std::function<void(const int16_t* samples, size_t frames)> on_audio;

    // What the program prints through DOS (standard output).
    std::function<void(const char* text, size_t length)> on_stdout;

    const MachineConfig& config() const { return config_; }

    // Where the image's built-in files were loaded.
    hw::far_ptr blob_address(hw::blob b) const { return {0, blob_segments_[int(b)]}; }
    uint16_t blob_size(hw::blob b) const { return blob_sizes_[int(b)]; }
    // Paragraphs from the PSP to the end of the loaded image.
    uint16_t image_paragraphs() const { return uint16_t(image_end_segment_ - kPspSegment); }
    // Gives a built-in file other bytes (test fixtures), as if the image had
    // been built with them.
    void replace_blob(hw::blob b, const std::vector<uint8_t>& bytes);
    // The memory block DOS function 4Ah last left the program (paragraphs).
    uint16_t program_block_paragraphs() const { return program_block_paragraphs_; }
    // The BIOS keyboard buffer's contents (words of scan code and character).
    size_t keyboard_buffer_count() const;

    // The near objects the program handed to DOS by address (door.cpp).
    std::vector<const void*> near_objects;
    // The program's interrupt handlers and the addresses they were given.
    std::map<hw::handler, hw::far_ptr> program_handlers;

private:
    void deliver_interrupts();
    void catch_up_audio(dots t);
    void install_bios_and_dos();
    void load_program();

    MachineConfig config_;
    dots now_ = 0;
    bool interrupt_flag_ = true;
    std::vector<uint8_t> memory_;
    std::map<uint32_t, HostHandler> handlers_;  // by linear address
    uint16_t next_handler_offset_[0x10000 >> 12] = {};

    uint8_t last_input_status_ = 0xFF;
    uint8_t last_adlib_status_ = 0xFF;
    uint16_t blob_segments_[6] = {};
    uint16_t blob_sizes_[6] = {};
    uint16_t image_end_segment_ = 0;
    uint16_t program_block_paragraphs_ = 0;

    void bios_timer(hw::regs& r);
    void bios_keyboard(hw::regs& r);
    void bios_video(hw::regs& r);
    void dos_services(hw::regs& r);

    uint64_t bios_ticks_ = 0;
    std::unique_ptr<Adlib> adlib_;
    uint64_t audio_samples_ = 0;
    std::vector<int16_t> audio_buffer_;
};

}  // namespace pc
