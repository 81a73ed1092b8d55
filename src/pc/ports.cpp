// The port table: which device handler each I/O port reaches.
#include "ports.h"

#include <stdexcept>

namespace pc {

namespace {
template <typename Handler>
void claim(std::array<uint8_t, 0x10000>& slots, std::vector<Handler>& handlers, uint16_t first, uint16_t last,
           Handler h) {
    if (handlers.size() > 0xFF) throw std::logic_error("more port handlers than the table has slots");
    handlers.push_back(std::move(h));
    for (uint32_t p = first; p <= last; ++p) slots[p] = uint8_t(handlers.size() - 1);
}
}  // namespace

Ports::Ports() : readers_(1), writers_(1) {}

void Ports::register_read(uint16_t first, uint16_t last, Reader r) {
    claim(read_slot_, readers_, first, last, std::move(r));
}

void Ports::register_write(uint16_t first, uint16_t last, Writer w) {
    claim(write_slot_, writers_, first, last, std::move(w));
}

uint8_t Ports::in8(uint16_t port) const {
    const uint8_t k = read_slot_[port];
    return k ? readers_[k](port) : kNoDevice;
}

void Ports::out8(uint16_t port, uint8_t value) const {
    const uint8_t k = write_slot_[port];
    if (k) writers_[k](port, value);
}

}  // namespace pc
