// While the intro runs, eight vectors point at a handler that returns at once,
// and the keyboard's line is masked at the 8259: the keyboard is read only by
// the frame loop's exit test.
#include "guards.h"

#include "../../platform/hw.h"

namespace {

constexpr uint8_t GuardedVectors[8] = {0x1F, 0x43, 0x67, 0x22, 0x23, 0x24, 0x2E, 0x2F};
constexpr uint8_t kGuardCount = sizeof GuardedVectors;

hw::far_ptr vector_save_area[kGuardCount];
uint8_t saved_interrupt_mask;

constexpr uint16_t kPicMaskPort = 0x21;  // master 8259, OCW1
constexpr uint8_t kRunMask = 0x02;       // IRQ 1 (keyboard) masked, the rest open

hw::far_ptr vector_entry(uint8_t n) { return hw::far_ptr{uint16_t(n * 4u), 0}; }

}  // namespace

void ignore_interrupt() {}

void save_vectors() {
    hw::disable_interrupts();
    for (uint8_t k = 0; k < kGuardCount; ++k) {
        const hw::far_ptr e = vector_entry(GuardedVectors[k]);
        vector_save_area[k] = {hw::far_read16(e, 0), hw::far_read16(e, 2)};
    }
    const hw::far_ptr handler = hw::handler_address(ignore_interrupt);
    for (uint8_t k = 0; k < kGuardCount; ++k) {
        const hw::far_ptr e = vector_entry(GuardedVectors[k]);
        hw::far_write16(e, 0, handler.offset);
        hw::far_write16(e, 2, hw::code_segment());
    }
    hw::enable_interrupts();
}

void restore_vectors() {
    hw::disable_interrupts();
    for (uint8_t k = 0; k < kGuardCount; ++k) {
        const hw::far_ptr e = vector_entry(GuardedVectors[k]);
        hw::far_write16(e, 0, vector_save_area[k].offset);
        hw::far_write16(e, 2, vector_save_area[k].segment);
    }
    hw::enable_interrupts();
}

void set_interrupt_mask() {
    saved_interrupt_mask = hw::in8(kPicMaskPort);
    hw::out8(kPicMaskPort, kRunMask);
}

void restore_interrupt_mask() { hw::out8(kPicMaskPort, saved_interrupt_mask); }
