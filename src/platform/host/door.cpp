// The door (src/platform/hw.h) on the host: every operation of the program
// becomes an access to the emulated PC, through the image the door loaded.
#include "platform/host/door.h"

#include <cstring>

namespace door {

namespace {
Image* g_image = nullptr;
pc::Machine* g_machine = nullptr;  // g_image's, kept for the many port and memory calls

[[noreturn]] void no_machine() { throw pc::MachineFault("the program touched the machine before one was attached"); }

Image& image() {
    if (!g_image) no_machine();
    return *g_image;
}

pc::Machine& machine() {
    if (!g_machine) no_machine();
    return *g_machine;
}

pc::Registers to_machine(const hw::regs& r) { return {r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es, r.carry}; }

void from_machine(const pc::Registers& m, hw::regs& r) {
    r = hw::regs{m.ax, m.bx, m.cx, m.dx, m.si, m.di, m.ds, m.es, m.carry};
}
}  // namespace

void attach(Image* i) {
    g_image = i;
    g_machine = i ? &i->machine() : nullptr;
}

Attachment::Attachment(pc::Machine& m) : image_(m) { attach(&image_); }
Attachment::~Attachment() { attach(nullptr); }

}  // namespace door

namespace hw {

using door::machine;

void out8(uint16_t port, uint8_t value) { machine().out8(port, value); }

void out16(uint16_t port, uint16_t value) { machine().out16(port, value); }

uint8_t in8(uint16_t port) { return machine().in8(port); }

void out8_block(uint16_t port, const uint8_t* data, uint16_t count) { machine().out8_block(port, data, count); }

void vram_write8(uint16_t offset, uint8_t value) { machine().vga.write8(offset, value); }
uint8_t vram_read8(uint16_t offset) { return machine().vga.read8(offset); }

void vram_fill8(uint16_t offset, uint8_t value, uint16_t count) { machine().vga.fill_block(offset, value, count); }

void vram_fill16(uint16_t offset, uint16_t value, uint16_t count) { machine().vga.fill_block16(offset, value, count); }

void vram_copy(uint16_t offset, const uint8_t* source, uint16_t count) {
    machine().vga.write_block(offset, source, count);
}

void move_block(void* destination, const void* source, uint16_t count, block_unit unit) {
    // Near memory is the program's own: an overlapping move as REP MOVS in
    // the right direction gives it.
    std::memmove(destination, source, size_t(count) * size_t(unit));
}

void disable_interrupts() { machine().cli(); }
void enable_interrupts() { machine().sti(); }

void interrupt(uint8_t vector, regs& r) {
    door::image().refresh_near_objects();
    pc::Registers m = door::to_machine(r);
    machine().software_interrupt(vector, m);
    door::from_machine(m, r);
}

uint8_t far_read8(far_ptr base, uint16_t index) { return machine().read8(base.segment, uint16_t(base.offset + index)); }

uint16_t far_read16(far_ptr base, uint16_t index) {
    const pc::Machine& m = machine();
    return uint16_t(m.read8(base.segment, uint16_t(base.offset + index)) |
                    m.read8(base.segment, uint16_t(base.offset + index + 1)) << 8);
}

void far_write8(far_ptr base, uint16_t index, uint8_t value) {
    machine().write8(base.segment, uint16_t(base.offset + index), value);
}

void far_write16(far_ptr base, uint16_t index, uint16_t value) {
    pc::Machine& m = machine();
    m.write8(base.segment, uint16_t(base.offset + index), uint8_t(value));
    m.write8(base.segment, uint16_t(base.offset + index + 1), uint8_t(value >> 8));
}

void far_copy_in(void* destination, far_ptr base, uint16_t index, uint16_t count) {
    const pc::Machine& m = machine();
    auto* d = static_cast<uint8_t*>(destination);
    for (uint16_t i = 0; i < count; ++i) d[i] = m.read8(base.segment, uint16_t(base.offset + index + i));
}

uint16_t psp_segment() { return pc::kPspSegment; }
uint16_t image_paragraphs() { return door::image().paragraphs(); }
uint16_t code_segment() { return door::kProgramCodeSegment; }

far_ptr near_address(const void* object, uint16_t size) { return door::image().near_address(object, size); }
far_ptr handler_address(handler h) { return door::image().handler_address(h); }

far_ptr blob_address(blob b) { return door::image().blob_address(b); }
uint16_t blob_size(blob b) { return door::image().blob_size(b); }

}  // namespace hw
