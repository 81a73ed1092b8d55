// The emulated PC's BIOS, as host handlers reached through the vector table:
//   INT 08h  timer tick (IRQ 0): counts 0040:006Ch, calls INT 1Ch, EOI
//   INT 09h  keyboard (IRQ 1): reads 60h, stores make codes with their
//            character in the buffer at 0040:001Eh (head 001Ah, tail 001Ch)
//   INT 10h  video: AH = 00h set mode (13h, 03h); AX = 1A00h read display
//            combination (a VGA with a colour display)
//   INT 1Ch  user tick hook: returns
// Every other vector first points at the BIOS's dummy IRET, as after POST;
// vectors 1Fh and 43h hold data pointers (character tables), as on a PC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu.h"

namespace pc {

class Machine;

constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBiosSegment = 0xF000;  // the BIOS's own handlers

class Bios {
public:
    explicit Bios(Machine& m) : m_(m) {}

    // What POST leaves: the vector table, the BIOS data area, mode 03h.
    void install();

    // The keyboard buffer's contents (words of scan code and character).
    size_t keyboard_buffer_count() const;
    // Empties the keyboard buffer (head := tail).
    void flush_keyboard_buffer();

private:
    void timer_tick(Registers& r);
    void keyboard_interrupt();
    void video(Registers& r);

    uint16_t word_at(uint16_t offset) const;
    void set_word(uint16_t offset, uint16_t value);

    Machine& m_;
};

}  // namespace pc
