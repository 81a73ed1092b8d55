#include "pic.h"

namespace pc {

namespace {
constexpr uint8_t kIcw1 = 0x10;          // bit 4 set: initialisation command word 1
constexpr uint8_t kOcw3 = 0x08;          // bits 4-3 = 01: operation command word 3
constexpr uint8_t kNonSpecificEoi = 0x20;
constexpr uint8_t kSpecificEoi = 0x60;   // OCW2 with the level in bits 0-2
constexpr uint8_t kReadIsr = 0x03;       // OCW3 RR = 1, RIS = 1
constexpr uint8_t kReadIrr = 0x02;       // OCW3 RR = 1, RIS = 0
}  // namespace

uint8_t Pic::in8(uint16_t port) const {
    if (port == kMaskPort) return imr_;
    return read_isr_ ? isr_ : irr_;
}

void Pic::out8(uint16_t port, uint8_t value) {
    if (port == kMaskPort) {
        imr_ = value;
        return;
    }
    if (value & kIcw1) {  // re-initialisation: the BIOS's setup is kept
        isr_ = 0;
        return;
    }
    if ((value & 0x18) == kOcw3) {
        if ((value & kReadIsr) == kReadIsr) read_isr_ = true;
        else if ((value & kReadIsr) == kReadIrr) read_isr_ = false;
        return;
    }
    if ((value & 0xE0) == kNonSpecificEoi) {
        // Clears the highest-priority interrupt in service.
        for (int irq = 0; irq < 8; ++irq) {
            if (isr_ & (1u << irq)) {
                isr_ &= uint8_t(~(1u << irq));
                break;
            }
        }
    } else if ((value & 0xE0) == kSpecificEoi) {
        isr_ &= uint8_t(~(1u << (value & 7)));
    }
}

int Pic::pending() const {
    const uint8_t requests = uint8_t(irr_ & ~imr_);
    for (int irq = 0; irq < 8; ++irq) {
        if (isr_ & (1u << irq)) return -1;  // a higher or equal level is in service
        if (requests & (1u << irq)) return irq;
    }
    return -1;
}

uint8_t Pic::acknowledge(int irq) {
    irr_ &= uint8_t(~(1u << irq));
    isr_ |= uint8_t(1u << irq);
    return uint8_t(kVectorBase + irq);
}

}  // namespace pc
