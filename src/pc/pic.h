// The master 8259 programmable interrupt controller, as the BIOS leaves it:
// IRQ 0-7 on vectors 08h-0Fh, fully nested priority (IRQ 0 highest).
//
// Ports:
//   20h  write: OCW2 (20h = non-specific EOI); ICW1 when bit 4 is set
//        read: IRR (after OCW3 0Ah, the default) or ISR (after OCW3 0Bh)
//   21h  interrupt mask register (bit n set masks IRQ n)
#pragma once

#include <cstdint>

namespace pc {

class Pic {
public:
    static constexpr uint16_t kCommandPort = 0x20;
    static constexpr uint16_t kMaskPort = 0x21;
    static constexpr uint8_t kVectorBase = 0x08;

    uint8_t in8(uint16_t port) const;
    void out8(uint16_t port, uint8_t value);

    // A device raises its line (edge-triggered: the request waits in IRR).
    void raise(int irq) { irr_ |= uint8_t(1u << irq); }
    // The highest-priority request that is unmasked and not blocked by an
    // interrupt in service, or -1.
    int pending() const;
    // The CPU takes that request: IRR -> ISR. Returns its vector.
    uint8_t acknowledge(int irq);

    uint8_t mask() const { return imr_; }
    uint8_t requests() const { return irr_; }
    uint8_t in_service() const { return isr_; }

private:
    uint8_t imr_ = 0xB8;  // what a typical BIOS leaves: timer, keyboard, cascade, FDC... open
    uint8_t irr_ = 0;
    uint8_t isr_ = 0;
    bool read_isr_ = false;
};

}  // namespace pc
