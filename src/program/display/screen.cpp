// Mode 13h turned into an unchained 320 x 400 mode with a split screen: the
// upper 161 scan lines show memory from the start address, the lower 239 from
// plane offset 0 (line compare 160).
#include "screen.h"

#include "../../platform/hw.h"
#include "vga_ports.h"

namespace {

// Reads an indexed register, ANDs and ORs it, writes it back.
void modify(uint16_t index_port, uint8_t index, uint8_t and_mask, uint8_t or_mask) {
    hw::out8(index_port, index);
    uint8_t v = hw::in8(uint16_t(index_port + 1));
    hw::out8(uint16_t(index_port + 1), uint8_t((v & and_mask) | or_mask));
}

void write_register(uint16_t index_port, uint8_t index, uint8_t value) {
    hw::out16(index_port, uint16_t(index | (value << 8)));
}

// Attribute Controller address register: read it, change bit 5, write it.
// The flip-flop must be in the address state.
void set_palette_address_source(bool on) {
    uint8_t v = hw::in8(vga::kAttributeController);
    v = on ? uint8_t(v | vga::kPaletteAddressSource) : uint8_t(v & ~vga::kPaletteAddressSource);
    hw::out8(vga::kAttributeController, v);
}

constexpr uint8_t kChain4 = 0x08;
constexpr uint8_t kOddEvenDisable = 0x04;  // Memory Mode bit 2 set: odd/even off
constexpr uint8_t kHostOddEven = 0x10;     // GC Mode bit 4
constexpr uint8_t kChainOddEven = 0x02;    // GC Miscellaneous bit 1
// Maximum Scan Line: keep bits 4-6 only. Clearing bit 7 (scan doubling) and
// the low bits of the row height (41h -> 40h) gives one scan line per row.
constexpr uint8_t kOneScanLinePerRow = 0x70;
constexpr uint8_t kLineCompareBit9 = 0x40;  // Maximum Scan Line bit 6
constexpr uint8_t kDoubleWord = 0x40;       // Underline Location bit 6
// Mode Control: bit 6 byte addressing; bits 0 and 1 keep the CGA/Hercules
// row-scan substitutions of the address lines off.
constexpr uint8_t kByteModeBits = 0x43;
constexpr uint8_t kWriteProtect = 0x80;  // Vertical Retrace End bit 7
constexpr uint8_t kDisableVerticalInterrupt = 0x20;
constexpr uint8_t kLineCompareBit8 = 0x10;  // Overflow bit 4
constexpr uint8_t kSplitAfterLine = 160;
// Horizontal Retrace Start: the retrace begins one character clock later.
constexpr uint8_t kRetraceOneClockLater = 0x01;
// One 64 KB plane as words; with all four planes enabled this clears 256 KB.
constexpr uint16_t kPlaneWords = 32768;

}  // namespace

void set_split_mode() {
    hw::disable_interrupts();
    modify(vga::kSequencerIndex, vga::kMemoryMode, uint8_t(~kChain4), kOddEvenDisable);
    modify(vga::kGraphicsIndex, vga::kGraphicsMode, uint8_t(~kHostOddEven), 0);
    modify(vga::kGraphicsIndex, vga::kMiscellaneous, uint8_t(~kChainOddEven), 0);
    // Select the Map Mask without writing it: mode 13h left all four planes
    // enabled, so the clear below reaches every plane.
    hw::out8(vga::kSequencerIndex, vga::kMapMask);
    hw::vram_fill16(0, 0, kPlaneWords);
    modify(vga::kCrtcIndex, vga::kMaximumScanLine, kOneScanLinePerRow, 0);
    modify(vga::kCrtcIndex, vga::kUnderlineLocation, uint8_t(~kDoubleWord), 0);
    modify(vga::kCrtcIndex, vga::kModeControl, 0xFF, kByteModeBits);
    hw::enable_interrupts();

    modify(vga::kCrtcIndex, vga::kVerticalRetraceEnd, uint8_t(~(kWriteProtect | kDisableVerticalInterrupt)), 0);
    modify(vga::kCrtcIndex, vga::kHorizontalRetraceStart, 0xFF, kRetraceOneClockLater);
    modify(vga::kCrtcIndex, vga::kOverflow, uint8_t(~kLineCompareBit8), 0);
    modify(vga::kCrtcIndex, vga::kMaximumScanLine, uint8_t(~kLineCompareBit9), 0);
    write_register(vga::kCrtcIndex, vga::kLineCompare, kSplitAfterLine);
}

void wait_retrace() {
    hw::disable_interrupts();
    while (hw::in8(vga::kInputStatus1) & vga::kVerticalRetrace) {
    }
    while (!(hw::in8(vga::kInputStatus1) & vga::kVerticalRetrace)) {
    }
    hw::enable_interrupts();
}

void blank_display() { set_palette_address_source(false); }

void unblank_display() {
    hw::in8(vga::kInputStatus1);  // flip-flop to the address state
    set_palette_address_source(true);
}

void set_start_address(uint16_t address) {
    write_register(vga::kCrtcIndex, vga::kStartAddressHigh, uint8_t(address >> 8));
    write_register(vga::kCrtcIndex, vga::kStartAddressLow, uint8_t(address));
}

uint16_t select_pixel(uint16_t x, uint16_t row) {
    hw::out8(vga::kSequencerData, uint8_t(1u << (x & 3)));
    return uint16_t(row * vga::kRowBytes + (x >> 2));
}
