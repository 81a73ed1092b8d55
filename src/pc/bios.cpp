// The BIOS: what POST leaves in the vector table and the data area, the timer
// and keyboard interrupts, the video mode set and the display combination.
#include "bios.h"

#include "machine.h"

namespace pc {

namespace {

// BIOS data area (segment 0040h).
constexpr uint16_t kKeyboardHead = 0x001A;
constexpr uint16_t kKeyboardTail = 0x001C;
constexpr uint16_t kKeyboardBufferStart = 0x001E;
constexpr uint16_t kKeyboardBufferEnd = 0x003E;
constexpr uint16_t kVideoModeByte = 0x0049;
constexpr uint16_t kTickCount = 0x006C;  // dword, ticks since midnight
constexpr uint16_t kMidnightFlag = 0x0070;
constexpr uint16_t kKeyboardBufferStartPointer = 0x0080;
constexpr uint16_t kKeyboardBufferEndPointer = 0x0082;
constexpr uint32_t kTicksPerDay = 0x1800B0;

constexpr FarPtr kRomFont8x8Upper{0xFA6E, 0xF000};
constexpr uint8_t kTimerVector = 0x08;
constexpr uint8_t kKeyboardVector = 0x09;
constexpr uint8_t kVideoVector = 0x10;
constexpr uint8_t kUserTickVector = 0x1C;
constexpr uint8_t kGraphicsCharsVector = 0x1F;  // upper half of the 8x8 font
constexpr uint8_t kFontVector = 0x43;           // the 8x8 font's first half
constexpr uint8_t kEmsVector = 0x67;            // no expanded-memory manager

constexpr uint8_t kEoi = 0x20;              // OCW2 non-specific EOI, port 20h
constexpr uint8_t kKeepVideoMemory = 0x80;  // INT 10h AH = 00h: AL bit 7
constexpr uint8_t kTextMode = 0x03;
// INT 10h AX = 1A00h, read display combination: AL = 1Ah when the BIOS has
// the function, BL = the active display (08h: VGA, colour analog), BH = the
// alternate one (00h: none).
constexpr uint16_t kReadDisplayCombination = 0x1A00;
constexpr uint8_t kDisplayCombinationKnown = 0x1A;
constexpr uint16_t kVgaColourDisplay = 0x0008;

// Characters of the set-1 make codes 00h-39h (US layout, no shift). A 0
// marks a code the BIOS does not buffer: 00h (overrun) and the shift keys
// Ctrl (1Dh), left Shift (2Ah), right Shift (36h) and Alt (38h), which only
// change the shift state.
constexpr char kScanCodeChars[] =
    "\0\x1b"
    "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";

}  // namespace

void Bios::install() {
    const FarPtr dummy = m_.install_handler(kBiosSegment, [](Registers&) {});
    for (int v = 0; v < 256; ++v) m_.set_vector(uint8_t(v), dummy);
    m_.set_vector(kTimerVector, m_.install_handler(kBiosSegment, [this](Registers& r) { timer_tick(r); }));
    m_.set_vector(kKeyboardVector, m_.install_handler(kBiosSegment, [this](Registers&) { keyboard_interrupt(); }));
    m_.set_vector(kVideoVector, m_.install_handler(kBiosSegment, [this](Registers& r) { video(r); }));
    m_.set_vector(kUserTickVector, m_.install_handler(kBiosSegment, [](Registers&) {}));
    m_.set_vector(kGraphicsCharsVector, FarPtr{0, 0});
    m_.set_vector(kFontVector, kRomFont8x8Upper);
    m_.set_vector(kEmsVector, FarPtr{0, 0});

    set_word(kKeyboardHead, kKeyboardBufferStart);
    set_word(kKeyboardTail, kKeyboardBufferStart);
    set_word(kKeyboardBufferStartPointer, kKeyboardBufferStart);
    set_word(kKeyboardBufferEndPointer, kKeyboardBufferEnd);
    m_.write8(kBiosDataSegment, kVideoModeByte, kTextMode);
    m_.vga.set_mode(kTextMode);
}

size_t Bios::keyboard_buffer_count() const {
    const uint16_t size = kKeyboardBufferEnd - kKeyboardBufferStart;
    return size_t(uint16_t(word_at(kKeyboardTail) - word_at(kKeyboardHead) + size) % size) / 2;
}

void Bios::flush_keyboard_buffer() { set_word(kKeyboardHead, word_at(kKeyboardTail)); }

void Bios::timer_tick(Registers& r) {
    uint32_t ticks = uint32_t(word_at(kTickCount)) | uint32_t(word_at(kTickCount + 2)) << 16;
    if (++ticks >= kTicksPerDay) {
        ticks = 0;
        m_.write8(kBiosDataSegment, kMidnightFlag, 1);
    }
    set_word(kTickCount, uint16_t(ticks));
    set_word(kTickCount + 2, uint16_t(ticks >> 16));
    Registers user = r;  // the hook sees the interrupted registers
    m_.software_interrupt(kUserTickVector, user);
    m_.out8(Pic::kCommandPort, kEoi);
}

void Bios::keyboard_interrupt() {
    const uint8_t code = m_.in8(KeyboardController::kDataPort);
    if (code < sizeof kScanCodeChars - 1 && kScanCodeChars[code] != 0) {
        const uint16_t head = word_at(kKeyboardHead);
        const uint16_t tail = word_at(kKeyboardTail);
        uint16_t next = uint16_t(tail + 2);
        if (next == kKeyboardBufferEnd) next = kKeyboardBufferStart;
        if (next != head) {  // a full buffer drops the key (the BIOS beeps)
            set_word(tail, uint16_t(code << 8 | uint8_t(kScanCodeChars[code])));
            set_word(kKeyboardTail, next);
        }
    }
    m_.out8(Pic::kCommandPort, kEoi);
}

void Bios::video(Registers& r) {
    if (r.ax == kReadDisplayCombination) {
        // A VGA with a colour analog display, no second display.
        r.set_al(kDisplayCombinationKnown);
        r.bx = kVgaColourDisplay;
        return;
    }
    if (r.ah() != 0x00) return;
    const uint8_t mode = r.al() & 0x7F;
    if (mode != 0x13 && mode != kTextMode) return;  // the modes this machine knows
    m_.vga.set_mode(mode, !(r.al() & kKeepVideoMemory));
    m_.write8(kBiosDataSegment, kVideoModeByte, mode);
}

uint16_t Bios::word_at(uint16_t offset) const {
    return uint16_t(m_.read8(kBiosDataSegment, offset) | m_.read8(kBiosDataSegment, uint16_t(offset + 1)) << 8);
}

void Bios::set_word(uint16_t offset, uint16_t value) {
    m_.write8(kBiosDataSegment, offset, uint8_t(value));
    m_.write8(kBiosDataSegment, uint16_t(offset + 1), uint8_t(value >> 8));
}

}  // namespace pc
