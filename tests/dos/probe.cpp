// PROBE.COM: a look at the machine state that the intro must hand back.
//
// Writes to standard output, one item a line: the master 8259's mask
// register (port 21h), the BIOS video mode (INT 10h AH=0Fh and the BIOS data
// area byte 0040:0049h), then all 256 real-mode interrupt vectors as
// segment:offset.  Run before and after the intro, the two outputs must match.
#include <stdint.h>

namespace {

using fs_u8 = volatile uint8_t __attribute__((address_space(257)));
using fs_u16 = volatile uint16_t __attribute__((address_space(257)));

constexpr uint16_t kPicMaskPort = 0x21;
constexpr uint16_t kBiosDataVideoMode = 0x449;  // linear, segment 0
constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint8_t kVideoInterrupt = 0x10;
constexpr uint16_t kDosWriteHandle = 0x4000;
constexpr uint16_t kStandardOutput = 1;
constexpr uint16_t kVideoGetMode = 0x0F00;

char line[64];
uint8_t length;

uint16_t data_segment() {
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return ds;
}

uint8_t low_memory8(uint16_t offset) {
    asm volatile("movw %0, %%fs" : : "r"(uint16_t(0)));
    return *reinterpret_cast<fs_u8*>(uint32_t(offset));
}

uint16_t low_memory16(uint16_t offset) {
    asm volatile("movw %0, %%fs" : : "r"(uint16_t(0)));
    return *reinterpret_cast<fs_u16*>(uint32_t(offset));
}

void text(const char* s) {
    while (*s) line[length++] = *s++;
}

void hex(uint16_t value, uint8_t digits) {
    for (int8_t d = int8_t(digits - 1); d >= 0; --d) {
        const uint8_t nibble = uint8_t((value >> (4 * d)) & 0xF);
        line[length++] = char(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
    }
}

void flush_line() {
    line[length++] = '\r';
    line[length++] = '\n';
    hw::regs r{};
    r.ax = kDosWriteHandle;
    r.bx = kStandardOutput;
    r.cx = length;
    r.dx = uint16_t(uint32_t(line));
    r.ds = data_segment();
    r.es = data_segment();
    retrace_interrupt(kDosInterrupt, &r);
    length = 0;
}

uint8_t pic_mask() {
    uint8_t v;
    asm volatile("inb %1, %0" : "=a"(v) : "Nd"(kPicMaskPort));
    return v;
}

}  // namespace

extern "C" uint8_t com_main() {
    text("pic-mask ");
    hex(pic_mask(), 2);
    flush_line();

    hw::regs r{};
    r.ax = kVideoGetMode;
    r.ds = r.es = data_segment();
    retrace_interrupt(kVideoInterrupt, &r);
    text("video-mode ");
    hex(uint8_t(r.ax), 2);
    text(" bios-data ");
    hex(low_memory8(kBiosDataVideoMode), 2);
    flush_line();

    for (uint16_t n = 0; n < 256; ++n) {
        text("vector ");
        hex(n, 2);
        text(" ");
        hex(low_memory16(uint16_t(4 * n + 2)), 4);
        text(":");
        hex(low_memory16(uint16_t(4 * n)), 4);
        flush_line();
    }
    return 0;
}
