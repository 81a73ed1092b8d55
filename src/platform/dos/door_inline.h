// The door's small operations, defined inline so that the program's calls
// become the instructions themselves (an OUT, a MOV through GS) instead of a
// call with its argument slots.  Every DOS compile force-includes this file
// (-include), so each translation unit sees these definitions before its
// first use; the host build never sees it.
//
// The near group (code, data, stack) is one segment with CS = DS = ES = SS.
// Everything else is reached through a segment register that the near code
// leaves alone: GS for video memory at A000h, FS for far memory.  Each routine
// loads the register it uses, so no routine relies on a value left by another
// (a BIOS or DOS call may change them).
#pragma once

#include "../hw.h"

#ifdef RETRACE_DIAG
#include "diag.h"
#endif

extern "C" {
extern uint16_t retrace_psp;  // crt0.S: ES at entry
// interrupt.S: INT vector with the registers of *r in and out.
void retrace_interrupt(uint32_t vector, hw::regs* r);
}

namespace hw {

namespace dos {

using gs_u8 = volatile uint8_t __attribute__((address_space(256)));
using fs_u8 = volatile uint8_t __attribute__((address_space(257)));
using fs_u16 = volatile uint16_t __attribute__((address_space(257)));

constexpr uint16_t kVideoSegment = 0xA000;

inline void load_gs(uint16_t segment) { asm volatile("movw %0, %%gs" : : "r"(segment)); }
inline void load_fs(uint16_t segment) { asm volatile("movw %0, %%fs" : : "r"(segment)); }

inline gs_u8* video(uint16_t offset) { return reinterpret_cast<gs_u8*>(uint32_t(offset)); }
inline fs_u8* far8(uint16_t offset) { return reinterpret_cast<fs_u8*>(uint32_t(offset)); }
inline fs_u16* far16(uint16_t offset) { return reinterpret_cast<fs_u16*>(uint32_t(offset)); }

inline uint16_t current_cs() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

}  // namespace dos

// ---------------------------------------------------------------- ports
inline void out8(uint16_t port, uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

inline void out16(uint16_t port, uint16_t value) { asm volatile("outw %0, %1" : : "a"(value), "Nd"(port)); }

inline uint8_t in8(uint16_t port) {
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
#ifdef RETRACE_DIAG
    // The diagnostic build watches only the frame loop's own reads, whose
    // ports are constants: Input Status 1 and the keyboard. Reads through a
    // variable port (the card's status) stay as cheap as in the product.
    if (__builtin_constant_p(port) && ::diag::watched(port)) ::diag::port_read(port, value);
#endif
    return value;
}

inline void out8_block(uint16_t port, const uint8_t* data, uint16_t count) {
    uint32_t si = uint32_t(data), cx = count;
    asm volatile("rep outsb" : "+S"(si), "+c"(cx) : "d"(port) : "memory");
}

// ---------------------------------------------------------------- video memory
inline void vram_write8(uint16_t offset, uint8_t value) {
    dos::load_gs(dos::kVideoSegment);
    *dos::video(offset) = value;
}

inline uint8_t vram_read8(uint16_t offset) {
    dos::load_gs(dos::kVideoSegment);
    return *dos::video(offset);
}

// STOS and MOVS write through ES only, so ES points at A000h for the block
// and is put back before compiled code runs again.  Blocks go as double
// words, then the odd bytes: a double word written to planar memory lands as
// four consecutive bytes in each enabled plane, the same as four byte writes.
inline void vram_fill8(uint16_t offset, uint8_t value, uint16_t count) {
    const uint32_t pattern = value * 0x01010101u;
    uint32_t di = offset, dwords = count >> 2, bytes = count & 3u;
    asm volatile(
        "pushw %%es\n\tmovw %w4, %%es\n\t"
        "rep stosl\n\tmovl %2, %%ecx\n\trep stosb\n\tpopw %%es"
        : "+D"(di), "+c"(dwords), "+r"(bytes)
        : "a"(pattern), "r"(dos::kVideoSegment)
        : "memory");
}

inline void vram_fill16(uint16_t offset, uint16_t value, uint16_t count) {
    const uint32_t pattern = value * 0x00010001u;
    uint32_t di = offset, dwords = count >> 1, words = count & 1u;
    asm volatile(
        "pushw %%es\n\tmovw %w4, %%es\n\t"
        "rep stosl\n\tmovl %2, %%ecx\n\trep stosw\n\tpopw %%es"
        : "+D"(di), "+c"(dwords), "+r"(words)
        : "a"(pattern), "r"(dos::kVideoSegment)
        : "memory");
}

inline void vram_copy(uint16_t offset, const uint8_t* source, uint16_t count) {
    uint32_t di = offset, si = uint32_t(source), dwords = count >> 2, bytes = count & 3u;
    asm volatile(
        "pushw %%es\n\tmovw %w4, %%es\n\t"
        "rep movsl\n\tmovl %3, %%ecx\n\trep movsb\n\tpopw %%es"
        : "+D"(di), "+S"(si), "+c"(dwords), "+r"(bytes)
        : "r"(dos::kVideoSegment)
        : "memory");
}

// ---------------------------------------------------------------- near memory
// ES = DS here, so MOVS needs no segment change.  A descending move starts at
// the last unit with DF set and clears it again: compiled code and the
// handler stubs rely on DF = 0.
inline void move_block(void* destination, const void* source, uint16_t count, block_unit unit) {
    if (count == 0) return;
    uint32_t di = uint32_t(destination), si = uint32_t(source), cx = count;
#define RETRACE_MOVE(instruction) asm volatile(instruction : "+D"(di), "+S"(si), "+c"(cx) : : "memory", "cc")
    if (di > si) {
        const uint32_t last = uint32_t(count - 1) * uint32_t(unit);
        di += last;
        si += last;
        if (unit == block_unit::dword)
            RETRACE_MOVE("std\n\trep movsl\n\tcld");
        else if (unit == block_unit::word)
            RETRACE_MOVE("std\n\trep movsw\n\tcld");
        else
            RETRACE_MOVE("std\n\trep movsb\n\tcld");
    } else {
        if (unit == block_unit::dword)
            RETRACE_MOVE("rep movsl");
        else if (unit == block_unit::word)
            RETRACE_MOVE("rep movsw");
        else
            RETRACE_MOVE("rep movsb");
    }
#undef RETRACE_MOVE
}

// ---------------------------------------------------------------- interrupts
inline void disable_interrupts() { asm volatile("cli" ::: "memory"); }
inline void enable_interrupts() { asm volatile("sti" ::: "memory"); }

// ---------------------------------------------------------------- far memory
// Offsets wrap inside the segment as a 16-bit address would: a 386 in real
// mode raises #GP for an offset past FFFFh.
inline uint8_t far_read8(far_ptr base, uint16_t index) {
    dos::load_fs(base.segment);
    return *dos::far8(uint16_t(base.offset + index));
}

inline uint16_t far_read16(far_ptr base, uint16_t index) {
    dos::load_fs(base.segment);
    return *dos::far16(uint16_t(base.offset + index));
}

inline void far_write8(far_ptr base, uint16_t index, uint8_t value) {
    dos::load_fs(base.segment);
    *dos::far8(uint16_t(base.offset + index)) = value;
}

inline void far_write16(far_ptr base, uint16_t index, uint16_t value) {
    dos::load_fs(base.segment);
    *dos::far16(uint16_t(base.offset + index)) = value;
}

inline void far_copy_in(void* destination, far_ptr base, uint16_t index, uint16_t count) {
    uint32_t si = uint16_t(base.offset + index), di = uint32_t(destination), cx = count;
    asm volatile("movw %w3, %%fs\n\trep movsb %%fs:(%%si), %%es:(%%di)"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 : "r"(base.segment)
                 : "memory");
}

inline uint16_t psp_segment() { return retrace_psp; }

inline uint16_t code_segment() { return dos::current_cs(); }

inline far_ptr near_address(const void* object, uint16_t) {
    return far_ptr{uint16_t(uint32_t(object)), dos::current_cs()};
}

}  // namespace hw
