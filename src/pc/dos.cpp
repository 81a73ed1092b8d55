// DOS: the INT 21h functions the program calls, its own vectors, and the
// program segment prefix it builds for the program it starts.
#include "dos.h"

#include <algorithm>
#include <cstdio>

#include "machine.h"

namespace pc {

namespace {
constexpr uint16_t kConventionalTopSegment = 0xA000;  // 640 KB
constexpr uint8_t kTerminateVector = 0x20;
constexpr uint8_t kServicesVector = 0x21;
constexpr uint8_t kOwnVectors[] = {0x22, 0x23, 0x24, 0x2E, 0x2F};
constexpr uint16_t kPspTailLength = 0x80;
constexpr uint16_t kPspTail = 0x81;
constexpr size_t kMaxTail = 126;
constexpr char kStringEnd = '$';  // function 09h
constexpr uint16_t kInvalidFunction = 0x0001;
constexpr uint16_t kNotEnoughMemory = 0x0008;
constexpr uint16_t kInvalidBlock = 0x0009;
}  // namespace

Dos::Dos(Machine& m)
    : on_stdout([](const char* text, size_t n) {
          std::fwrite(text, 1, n, stdout);
          std::fflush(stdout);
      }),
      m_(m) {}

void Dos::install() {
    m_.set_vector(kTerminateVector, m_.install_handler(kDosSegment, [](Registers&) { throw ProgramExit{0}; }));
    m_.set_vector(kServicesVector, m_.install_handler(kDosSegment, [this](Registers& r) { services(r); }));
    for (uint8_t v : kOwnVectors) m_.set_vector(v, m_.install_handler(kDosSegment, [](Registers&) {}));
}

void Dos::build_psp(const std::string& tail) {
    m_.write8(kPspSegment, 0x00, 0xCD);  // INT 20h
    m_.write8(kPspSegment, 0x01, kTerminateVector);
    const size_t length = std::min(tail.size(), kMaxTail);
    m_.write8(kPspSegment, kPspTailLength, uint8_t(length));
    for (size_t i = 0; i < length; ++i) m_.write8(kPspSegment, uint16_t(kPspTail + i), uint8_t(tail[i]));
    m_.write8(kPspSegment, uint16_t(kPspTail + length), 0x0D);
}

void Dos::services(Registers& r) {
    switch (r.ah()) {
    case 0x09: print_string(r); return;
    case 0x0C:  // flush the keyboard buffer, then run function AL (none for 00h)
        m_.bios.flush_keyboard_buffer();
        return;
    case 0x25:  // set vector AL to DS:DX
        m_.set_vector(r.al(), FarPtr{r.dx, r.ds});
        return;
    case 0x35: {  // get vector AL into ES:BX
        const FarPtr p = m_.vector(r.al());
        r.bx = p.offset;
        r.es = p.segment;
        return;
    }
    case 0x4A: resize_block(r); return;
    case 0x4C: throw ProgramExit{r.al()};
    default: r.carry = true; r.ax = kInvalidFunction;
    }
}

void Dos::print_string(Registers& r) {
    // The "$"-terminated string at DS:DX, as far as the segment goes.
    std::string text;
    for (uint16_t i = 0; i < 0xFFFF; ++i) {
        const char c = char(m_.read8(r.ds, uint16_t(r.dx + i)));
        if (c == kStringEnd) break;
        text += c;
    }
    if (on_stdout) on_stdout(text.data(), text.size());
    r.set_al(kStringEnd);
}

void Dos::resize_block(Registers& r) {
    // The block at ES to BX paragraphs; only the program's own block exists.
    const uint16_t available = uint16_t(kConventionalTopSegment - r.es);
    if (r.es != kPspSegment || r.bx > available) {
        r.carry = true;
        r.ax = r.es != kPspSegment ? kInvalidBlock : kNotEnoughMemory;
        r.bx = available;
        return;
    }
    program_block_paragraphs_ = r.bx;
    r.carry = false;
}

}  // namespace pc
