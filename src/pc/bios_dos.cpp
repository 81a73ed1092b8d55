// The BIOS and DOS services of the emulated PC, as host handlers reached
// through the vector table:
//   INT 08h  BIOS timer tick (IRQ 0): counts 0040:006Ch, calls INT 1Ch, EOI
//   INT 09h  BIOS keyboard (IRQ 1): reads 60h, stores make codes with their
//            character in the buffer at 0040:001Eh (head 001Ah, tail 001Ch)
//   INT 10h  video: AH = 00h set mode (13h, 03h)
//   INT 1Ch  user tick hook: returns
//   INT 20h  terminate
//   INT 21h  DOS: 09h print string, 0Ch flush keyboard buffer, 25h set
//            vector, 35h get vector, 4Ah resize memory block, 4Ch terminate
//   INT 22h-24h, 2Eh, 2Fh  DOS's own entries: return
// Vectors 1Fh and 43h hold data pointers (character tables), as on a PC.
#include <cstdio>

#include "machine.h"

namespace pc {

namespace {

constexpr uint16_t kTickCount = 0x006C;    // dword, ticks since midnight
constexpr uint16_t kMidnightFlag = 0x0070;
constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint16_t kVideoModeByte = 0x0049;
constexpr uint16_t kKeyboardHead = 0x001A;
constexpr uint16_t kKeyboardTail = 0x001C;
constexpr uint16_t kKeyboardBufferStart = 0x001E;
constexpr uint16_t kKeyboardBufferEnd = 0x003E;
constexpr uint16_t kKeyboardBufferStartPointer = 0x0080;
constexpr uint16_t kKeyboardBufferEndPointer = 0x0082;
constexpr uint16_t kConventionalTopSegment = 0xA000;  // 640 KB
constexpr hw::far_ptr kRomFont8x8Upper{0xFA6E, 0xF000};

constexpr uint8_t kEoi = 0x20;
constexpr uint8_t kKeepVideoMemory = 0x80;  // INT 10h AH = 00h: AL bit 7

// Characters of the set-1 make codes 00h-39h (US layout, no shift). A 0
// marks a code the BIOS does not buffer: 00h (overrun) and the shift keys
// Ctrl (1Dh), left Shift (2Ah), right Shift (36h) and Alt (38h), which only
// change the shift state.
constexpr char kScanCodeChars[] =
    "\0\x1b" "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";

uint16_t word_at(const Machine& m, uint16_t seg, uint16_t off) {
    return uint16_t(m.read8(seg, off) | m.read8(seg, uint16_t(off + 1)) << 8);
}

void set_word(Machine& m, uint16_t seg, uint16_t off, uint16_t v) {
    m.write8(seg, off, uint8_t(v));
    m.write8(seg, uint16_t(off + 1), uint8_t(v >> 8));
}

}  // namespace

void Machine::install_bios_and_dos() {
    // Every vector first points at the BIOS's dummy IRET, as after POST.
    const hw::far_ptr dummy = install_handler(kBiosSegment, [](hw::regs&) {});
    for (int v = 0; v < 256; ++v) set_vector(uint8_t(v), dummy);
    set_vector(0x08, install_handler(kBiosSegment, [this](hw::regs& r) { bios_timer(r); }));
    set_vector(0x09, install_handler(kBiosSegment, [this](hw::regs& r) { bios_keyboard(r); }));
    set_vector(0x10, install_handler(kBiosSegment, [this](hw::regs& r) { bios_video(r); }));
    set_vector(0x1C, install_handler(kBiosSegment, [](hw::regs&) {}));
    set_vector(0x1F, hw::far_ptr{0, 0});
    set_vector(0x43, kRomFont8x8Upper);
    set_vector(0x67, hw::far_ptr{0, 0});  // no expanded-memory manager
    set_vector(0x20, install_handler(kDosSegment, [](hw::regs&) { throw ProgramExit{0}; }));
    set_vector(0x21, install_handler(kDosSegment, [this](hw::regs& r) { dos_services(r); }));
    for (uint8_t v : {0x22, 0x23, 0x24, 0x2E, 0x2F}) set_vector(v, install_handler(kDosSegment, [](hw::regs&) {}));

    set_word(*this, kBiosDataSegment, kKeyboardHead, kKeyboardBufferStart);
    set_word(*this, kBiosDataSegment, kKeyboardTail, kKeyboardBufferStart);
    set_word(*this, kBiosDataSegment, kKeyboardBufferStartPointer, kKeyboardBufferStart);
    set_word(*this, kBiosDataSegment, kKeyboardBufferEndPointer, kKeyboardBufferEnd);
    write8(kBiosDataSegment, kVideoModeByte, 0x03);
    vga.set_mode(0x03);
    on_stdout = [](const char* text, size_t n) {
        std::fwrite(text, 1, n, stdout);
        std::fflush(stdout);
    };
}

size_t Machine::keyboard_buffer_count() const {
    const uint16_t head = word_at(*this, kBiosDataSegment, kKeyboardHead);
    const uint16_t tail = word_at(*this, kBiosDataSegment, kKeyboardTail);
    const uint16_t size = kKeyboardBufferEnd - kKeyboardBufferStart;
    return size_t(uint16_t(tail - head + size) % size) / 2;
}

void Machine::bios_timer(hw::regs& r) {
    uint32_t ticks = uint32_t(word_at(*this, kBiosDataSegment, kTickCount)) |
                     uint32_t(word_at(*this, kBiosDataSegment, kTickCount + 2)) << 16;
    if (++ticks >= kTicksPerDay) {
        ticks = 0;
        write8(kBiosDataSegment, kMidnightFlag, 1);
    }
    set_word(*this, kBiosDataSegment, kTickCount, uint16_t(ticks));
    set_word(*this, kBiosDataSegment, kTickCount + 2, uint16_t(ticks >> 16));
    hw::regs user = r;
    software_interrupt(0x1C, user);
    pic.out8(Pic::kCommandPort, kEoi);
}

void Machine::bios_keyboard(hw::regs&) {
    const uint8_t code = keyboard.in8(KeyboardController::kDataPort);
    if (code < sizeof kScanCodeChars - 1 && kScanCodeChars[code] != 0) {
        const uint16_t head = word_at(*this, kBiosDataSegment, kKeyboardHead);
        const uint16_t tail = word_at(*this, kBiosDataSegment, kKeyboardTail);
        uint16_t next = uint16_t(tail + 2);
        if (next == kKeyboardBufferEnd) next = kKeyboardBufferStart;
        if (next != head) {  // a full buffer drops the key (the BIOS beeps)
            set_word(*this, kBiosDataSegment, tail, uint16_t(code << 8 | uint8_t(kScanCodeChars[code])));
            set_word(*this, kBiosDataSegment, kKeyboardTail, next);
        }
    }
    pic.out8(Pic::kCommandPort, kEoi);
}

void Machine::bios_video(hw::regs& r) {
    if (r.ah() != 0x00) return;
    const uint8_t mode = r.al() & 0x7F;
    if (mode != 0x13 && mode != 0x03) return;  // the modes this machine knows
    vga.set_mode(mode, !(r.al() & kKeepVideoMemory));
    write8(kBiosDataSegment, kVideoModeByte, mode);
}

void Machine::dos_services(hw::regs& r) {
    switch (r.ah()) {
    case 0x09: {  // print the "$"-terminated string at DS:DX
        std::string text;
        const void* near = nullptr;
        if (r.ds == kProgramCodeSegment && r.dx >= kNearObjectOffset &&
            size_t(r.dx - kNearObjectOffset) < near_objects.size())
            near = near_objects[r.dx - kNearObjectOffset];
        for (uint16_t i = 0; i < 0xFFFF; ++i) {
            const char c = near ? static_cast<const char*>(near)[i] : char(read8(r.ds, uint16_t(r.dx + i)));
            if (c == '$') break;
            text += c;
        }
        if (on_stdout) on_stdout(text.data(), text.size());
        r.set_al('$');
        return;
    }
    case 0x0C:  // flush the keyboard buffer, then run function AL (none for 00h)
        set_word(*this, kBiosDataSegment, kKeyboardHead, word_at(*this, kBiosDataSegment, kKeyboardTail));
        return;
    case 0x25:
        set_vector(r.al(), hw::far_ptr{r.dx, r.ds});
        return;
    case 0x35: {
        const hw::far_ptr p = vector(r.al());
        r.bx = p.offset;
        r.es = p.segment;
        return;
    }
    case 0x4A: {  // resize the block at ES to BX paragraphs
        const uint16_t available = uint16_t(kConventionalTopSegment - r.es);
        if (r.es != kPspSegment || r.bx > available) {
            r.carry = true;
            r.ax = r.es != kPspSegment ? 9 : 8;  // invalid block / not enough memory
            r.bx = available;
            return;
        }
        program_block_paragraphs_ = r.bx;
        r.carry = false;
        return;
    }
    case 0x4C:
        throw ProgramExit{r.al()};
    default:
        r.carry = true;
        r.ax = 0x0001;  // invalid function
    }
}

}  // namespace pc
