// The 8259A: initialisation words, the mask, requests, priority and EOI.
#include "pic.h"

#include "ports.h"

namespace pc {

namespace {
constexpr uint8_t kIcw1 = 0x10;            // bit 4 set: initialisation command word 1
constexpr uint8_t kIcw1NeedsIcw4 = 0x01;   // ICW1 bit 0 (IC4)
constexpr uint8_t kIcw1Single = 0x02;      // ICW1 bit 1 (SNGL): no ICW3
constexpr uint8_t kIcw2VectorBits = 0xF8;  // 8086 mode: T7-T3, the IRQ fills bits 0-2
constexpr uint8_t kIcw4AutoEoi = 0x02;     // ICW4 bit 1 (AEOI)
constexpr uint8_t kOcw3Select = 0x18;      // bits 4-3
constexpr uint8_t kOcw3 = 0x08;            // bits 4-3 = 01: operation command word 3
constexpr uint8_t kReadRegister = 0x03;    // OCW3 RR, RIS
constexpr uint8_t kReadIsr = 0x03;         // OCW3 RR = 1, RIS = 1
constexpr uint8_t kReadIrr = 0x02;         // OCW3 RR = 1, RIS = 0
// OCW2: bits 7-5 R, SL, EOI; bits 2-0 the level.
constexpr uint8_t kOcw2Command = 0xE0;
constexpr uint8_t kNonSpecificEoi = 0x20;
constexpr uint8_t kSpecificEoi = 0x60;
constexpr uint8_t kRotateNonSpecificEoi = 0xA0;
constexpr uint8_t kRotateSpecificEoi = 0xE0;
constexpr uint8_t kSetPriority = 0xC0;
constexpr uint8_t kLevelBits = 0x07;
}  // namespace

void Pic::attach(Ports& ports) {
    ports.register_read(kCommandPort, kMaskPort, *this, [](Pic& pic, uint16_t port) { return pic.in8(port); });
    ports.register_write(kCommandPort, kMaskPort, *this, [](Pic& pic, uint16_t port, uint8_t value) {
        pic.out8(port, value);
        if (pic.on_change) pic.on_change();
    });
}

uint8_t Pic::in8(uint16_t port) const {
    if (port == kMaskPort) return imr_;
    return read_isr_ ? isr_ : irr_;
}

void Pic::out8(uint16_t port, uint8_t value) {
    if (port == kMaskPort) {
        if (expect_ != Expect::Nothing)
            write_initialisation_word(value);
        else
            imr_ = value;
        return;
    }
    write_command(value);
}

void Pic::write_command(uint8_t value) {
    if (value & kIcw1) {
        // ICW1: the edge sense is reset (pending requests are forgotten), the
        // mask cleared, IR7 lowest, status read set to IRR; ICW2 follows.
        irr_ = isr_ = imr_ = 0;
        lowest_ = 7;
        read_isr_ = false;
        auto_eoi_ = false;  // ICW4's functions are zero unless one is sent
        need_icw3_ = !(value & kIcw1Single);
        need_icw4_ = value & kIcw1NeedsIcw4;
        expect_ = Expect::Icw2;
        return;
    }
    if ((value & kOcw3Select) == kOcw3) {
        if ((value & kReadRegister) == kReadIsr)
            read_isr_ = true;
        else if ((value & kReadRegister) == kReadIrr)
            read_isr_ = false;
        return;
    }
    const int level = value & kLevelBits;
    switch (value & kOcw2Command) {
    case kNonSpecificEoi:
    case kRotateNonSpecificEoi:
        // The highest-priority interrupt in service ends.
        for (int k = 0; k < 8; ++k) {
            const int irq = by_rank(k);
            if (isr_ & (1u << irq)) {
                end_of_interrupt(irq, (value & kOcw2Command) == kRotateNonSpecificEoi);
                break;
            }
        }
        break;
    case kSpecificEoi: end_of_interrupt(level, false); break;
    case kRotateSpecificEoi: end_of_interrupt(level, true); break;
    case kSetPriority: lowest_ = level; break;
    default: break;  // rotation in automatic EOI mode, no operation
    }
}

void Pic::write_initialisation_word(uint8_t value) {
    switch (expect_) {
    case Expect::Icw2:
        vector_base_ = value & kIcw2VectorBits;
        expect_ = need_icw3_ ? Expect::Icw3 : need_icw4_ ? Expect::Icw4 : Expect::Nothing;
        break;
    case Expect::Icw3:  // the cascade wiring: nothing behind it on this machine
        expect_ = need_icw4_ ? Expect::Icw4 : Expect::Nothing;
        break;
    default:
        auto_eoi_ = value & kIcw4AutoEoi;
        expect_ = Expect::Nothing;
        break;
    }
}

void Pic::end_of_interrupt(int irq, bool rotate) {
    isr_ &= uint8_t(~(1u << irq));
    if (rotate) lowest_ = irq;  // the level just served drops to the bottom
}

int Pic::pending() const {
    const uint8_t requests = uint8_t(irr_ & ~imr_);
    if (!requests) return -1;
    for (int k = 0; k < 8; ++k) {
        const int irq = by_rank(k);
        if (isr_ & (1u << irq)) return -1;  // a higher or equal level is in service
        if (requests & (1u << irq)) return irq;
    }
    return -1;
}

uint8_t Pic::acknowledge(int irq) {
    irr_ &= uint8_t(~(1u << irq));
    if (!auto_eoi_) isr_ |= uint8_t(1u << irq);
    return uint8_t(vector_base_ | irq);
}

}  // namespace pc
