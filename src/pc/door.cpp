// The door (src/platform/hw.h) on the host: every operation of the program
// becomes an access to the emulated PC.
#include "door.h"

#include "machine.h"

#include <cstring>

namespace pc {

namespace {
Machine* g_machine = nullptr;
}

void attach_door(Machine* m) { g_machine = m; }

Machine& door_machine() {
    if (!g_machine) throw MachineFault("the program touched the machine before one was attached");
    return *g_machine;
}

}  // namespace pc

namespace hw {

using pc::door_machine;

void out8(uint16_t port, uint8_t value) { door_machine().out8(port, value); }

void out16(uint16_t port, uint16_t value) {
    pc::Machine& m = door_machine();
    m.out8(port, uint8_t(value));
    m.out8(uint16_t(port + 1), uint8_t(value >> 8));
}

uint8_t in8(uint16_t port) { return door_machine().in8(port); }

void out8_block(uint16_t port, const uint8_t* data, uint16_t count) {
    pc::Machine& m = door_machine();
    for (uint16_t i = 0; i < count; ++i) m.out8(port, data[i]);
}

void vram_write8(uint16_t offset, uint8_t value) { door_machine().vga.write8(offset, value); }
uint8_t vram_read8(uint16_t offset) { return door_machine().vga.read8(offset); }

void vram_fill8(uint16_t offset, uint8_t value, uint16_t count) {
    pc::Vga& v = door_machine().vga;
    for (uint16_t i = 0; i < count; ++i) v.write8(uint16_t(offset + i), value);
}

void vram_fill16(uint16_t offset, uint16_t value, uint16_t count) {
    pc::Vga& v = door_machine().vga;
    for (uint32_t i = 0; i < count; ++i) {
        v.write8(uint16_t(offset + 2 * i), uint8_t(value));
        v.write8(uint16_t(offset + 2 * i + 1), uint8_t(value >> 8));
    }
}

void vram_copy(uint16_t offset, const uint8_t* source, uint16_t count) {
    pc::Vga& v = door_machine().vga;
    for (uint16_t i = 0; i < count; ++i) v.write8(uint16_t(offset + i), source[i]);
}

void move_block(void* destination, const void* source, uint16_t count, block_unit unit) {
    // Near memory is the program's own: an overlapping move as REP MOVS in
    // the right direction gives it.
    std::memmove(destination, source, size_t(count) * size_t(unit));
}

void disable_interrupts() { door_machine().cli(); }
void enable_interrupts() { door_machine().sti(); }

void interrupt(uint8_t vector, regs& r) { door_machine().software_interrupt(vector, r); }

uint8_t far_read8(far_ptr base, uint16_t index) {
    return door_machine().read8(base.segment, uint16_t(base.offset + index));
}

uint16_t far_read16(far_ptr base, uint16_t index) {
    const pc::Machine& m = door_machine();
    return uint16_t(m.read8(base.segment, uint16_t(base.offset + index)) |
                    m.read8(base.segment, uint16_t(base.offset + index + 1)) << 8);
}

void far_write8(far_ptr base, uint16_t index, uint8_t value) {
    door_machine().write8(base.segment, uint16_t(base.offset + index), value);
}

void far_write16(far_ptr base, uint16_t index, uint16_t value) {
    pc::Machine& m = door_machine();
    m.write8(base.segment, uint16_t(base.offset + index), uint8_t(value));
    m.write8(base.segment, uint16_t(base.offset + index + 1), uint8_t(value >> 8));
}

void far_copy_in(void* destination, far_ptr base, uint16_t index, uint16_t count) {
    const pc::Machine& m = door_machine();
    auto* d = static_cast<uint8_t*>(destination);
    for (uint16_t i = 0; i < count; ++i) d[i] = m.read8(base.segment, uint16_t(base.offset + index + i));
}

uint16_t psp_segment() { return pc::kPspSegment; }
uint16_t image_paragraphs() { return door_machine().image_paragraphs(); }
uint16_t code_segment() { return pc::kProgramCodeSegment; }

far_ptr near_address(const void* object) {
    auto& objects = door_machine().near_objects;
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i] == object) return {uint16_t(pc::kNearObjectOffset + i), pc::kProgramCodeSegment};
    objects.push_back(object);
    return {uint16_t(pc::kNearObjectOffset + objects.size() - 1), pc::kProgramCodeSegment};
}

far_ptr handler_address(handler h) {
    // One address per handler, installed in the program's code segment on
    // first use.
    pc::Machine& m = door_machine();
    const auto it = m.program_handlers.find(h);
    if (it != m.program_handlers.end()) return it->second;
    const far_ptr p = m.install_handler(pc::kProgramCodeSegment, [h](regs&) { h(); });
    m.program_handlers[h] = p;
    return p;
}

far_ptr blob_address(blob b) { return door_machine().blob_address(b); }
uint16_t blob_size(blob b) { return door_machine().blob_size(b); }

}  // namespace hw

