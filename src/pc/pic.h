// The master 8259A programmable interrupt controller, as the BIOS leaves it:
// IRQ 0-7 on vectors 08h-0Fh, fully nested priority (IRQ 0 highest),
// edge-triggered, normal EOI.
//
// Ports:
//   20h  write: ICW1 when bit 4 is set (starts the initialisation sequence),
//        OCW3 when bits 4-3 are 01b, else OCW2 (20h non-specific EOI, 6xh
//        specific EOI, A0h/Exh EOI with rotation, Cxh set lowest priority)
//        read: IRR (after OCW3 0Ah, the default) or ISR (after OCW3 0Bh)
//   21h  interrupt mask register (bit n set masks IRQ n); during the
//        initialisation sequence ICW2 (vector base), ICW3, ICW4
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

class Ports;

class Pic {
public:
    static constexpr uint16_t kCommandPort = 0x20;
    static constexpr uint16_t kMaskPort = 0x21;
    static constexpr uint8_t kVectorBase = 0x08;

    // Registers 20h and 21h in the machine's port table.
    void attach(Ports& ports);
    // Called after a port write, which may have let a request through (an
    // unmask, an EOI).
    std::function<void()> on_change;

    uint8_t in8(uint16_t port) const;
    void out8(uint16_t port, uint8_t value);

    // A device raises its line: the rising edge puts the request in IRR.
    void raise(int irq) { irr_ |= uint8_t(1u << irq); }
    // A device drops its line before the CPU took the request: the request
    // is gone (an 8259A needs IR held high until the acknowledge).
    void lower(int irq) { irr_ &= uint8_t(~(1u << irq)); }
    // The highest-priority request that is unmasked and not blocked by an
    // interrupt in service, or -1.
    int pending() const;
    // The CPU takes that request: IRR -> ISR. Returns its vector.
    uint8_t acknowledge(int irq);

    uint8_t mask() const { return imr_; }
    uint8_t requests() const { return irr_; }
    uint8_t in_service() const { return isr_; }

private:
    void write_command(uint8_t value);
    void write_initialisation_word(uint8_t value);
    void end_of_interrupt(int irq, bool rotate);
    // The IRQ with priority rank k (0 = highest).
    int by_rank(int k) const { return (lowest_ + 1 + k) & 7; }

    uint8_t imr_ = 0xB8;  // what a typical BIOS leaves: timer, keyboard, cascade, FDC... open
    uint8_t irr_ = 0;
    uint8_t isr_ = 0;
    bool read_isr_ = false;
    uint8_t vector_base_ = kVectorBase;
    int lowest_ = 7;  // the IRQ of lowest priority (rotation moves it)
    bool auto_eoi_ = false;
    // Initialisation words still expected on port 21h after an ICW1.
    enum class Expect : uint8_t { Nothing, Icw2, Icw3, Icw4 } expect_ = Expect::Nothing;
    bool need_icw3_ = false, need_icw4_ = false;
};

}  // namespace pc
