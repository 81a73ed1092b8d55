// The door to the machine.
//
// Everything the intro does to the PC goes through these few operations: port
// I/O, the four VGA planes behind segment A000h, the interrupt flag, software
// interrupts, far memory (vector table, BIOS data area, program segment
// prefix, the built-in blobs) and the addresses of our interrupt handlers.
//
// Two implementations exist: the host one drives our emulated PC
// (src/platform/host), the DOS one programs the real hardware
// (src/platform/dos). The program below this header is freestanding: no heap,
// no exceptions, no RTTI, no host headers.
#pragma once

#include <stdint.h>

namespace hw {

// ---------------------------------------------------------------- ports
void out8(uint16_t port, uint8_t value);
// A 16-bit output: the low byte goes to `port`, the high byte to `port + 1`.
// For the VGA's index/data pairs this is "index, then data" in one OUT DX, AX.
void out16(uint16_t port, uint16_t value);
uint8_t in8(uint16_t port);
// Block output of `count` bytes to one port (REP OUTSB), e.g. to the DAC.
void out8_block(uint16_t port, const uint8_t* data, uint16_t count);

// ---------------------------------------------------------------- video memory
// Byte offsets in the 64 KB window at A000h. Which planes a write reaches and
// which plane a read comes from is the VGA's business (Map Mask, Read Map
// Select, chain-4), exactly as for a MOV to A000:offset.
void vram_write8(uint16_t offset, uint8_t value);
uint8_t vram_read8(uint16_t offset);
// REP STOSB / REP STOSW / REP MOVSB into the window. `count` is in units
// (bytes or words); a word is stored low byte first.
void vram_fill8(uint16_t offset, uint8_t value, uint16_t count);
void vram_fill16(uint16_t offset, uint16_t value, uint16_t count);
void vram_copy(uint16_t offset, const uint8_t* source, uint16_t count);

// ---------------------------------------------------------------- near memory
// Width of the units of a block move.
enum class block_unit : uint8_t { byte = 1, word = 2, dword = 4 };

// REP MOVSB / MOVSW / MOVSD of `count` units within near memory (DS:SI to
// ES:DI, both the program's own segment). Overlapping blocks come out as if
// copied through a buffer: the move runs ascending (DF clear) when the
// destination lies below the source and descending from the last unit (STD
// before, CLD after) when it lies above, so every unit is read before it is
// overwritten.
void move_block(void* destination, const void* source, uint16_t count, block_unit unit);

// ---------------------------------------------------------------- interrupts
void disable_interrupts();  // CLI
void enable_interrupts();   // STI

struct regs {
    uint16_t ax, bx, cx, dx, si, di, ds, es;
    bool carry;

    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
    void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FFu) | (v << 8)); }
    void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00u) | v); }
    uint8_t bh() const { return uint8_t(bx >> 8); }
    uint8_t bl() const { return uint8_t(bx); }
};

// INT n with the given registers in and out (through the vector table).
void interrupt(uint8_t vector, regs& r);

// ---------------------------------------------------------------- far memory
struct far_ptr {
    uint16_t offset;
    uint16_t segment;
};

uint8_t far_read8(far_ptr base, uint16_t index);
uint16_t far_read16(far_ptr base, uint16_t index);  // little-endian
void far_write8(far_ptr base, uint16_t index, uint8_t value);
void far_write16(far_ptr base, uint16_t index, uint16_t value);
// Copies `count` bytes from base:index into near memory.
void far_copy_in(void* destination, far_ptr base, uint16_t index, uint16_t count);

// Segment of the program segment prefix (command tail at 80h/81h).
uint16_t psp_segment();
// Paragraphs from the program segment prefix to the top of the stack: what
// the program keeps when it gives memory back to DOS.
uint16_t image_paragraphs();
// The segment of the program's code, as an interrupt vector must name it.
uint16_t code_segment();
// The far address of a near object of `size` bytes (DS:offset), for DOS
// calls such as 09h.
far_ptr near_address(const void* object, uint16_t size);

// ---------------------------------------------------------------- handlers
// An interrupt handler of ours. It runs with interrupts disabled and returns
// with every register and flag as it found them (the platform's entry stub
// sees to that); the vector table reaches it through `handler_address`.
using handler = void (*)();
far_ptr handler_address(handler h);

// ---------------------------------------------------------------- built-in blobs
// The large built-in files live in far segments of their own.
enum class blob : uint8_t {
    LogoImage,
    BigFont,
    SmallFont,
    ScrollText,
    PageText,
    MusicModule,
    EmblemImage,
    ColourTables,
};
far_ptr blob_address(blob b);
uint16_t blob_size(blob b);

}  // namespace hw
