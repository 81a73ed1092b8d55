// The port table: which device handler each I/O port reaches.
#include "ports.h"

#include <stdexcept>

namespace pc {

namespace {
uint8_t read_nobody(void*, uint16_t) { return Ports::kNoDevice; }
void write_nobody(void*, uint16_t, uint8_t) {}
template <typename Handler, std::size_t kSlots>
void claim(std::array<uint8_t, 0x10000>& slots, std::array<Handler, kSlots>& handlers, std::size_t& count,
           uint16_t first, uint16_t last, Handler h) {
    if (count == kSlots) throw std::logic_error("more port handlers than the table has slots");
    handlers[count] = h;
    for (uint32_t p = first; p <= last; ++p) slots[p] = uint8_t(count);
    ++count;
}
}  // namespace

Ports::Ports() {
    readers_[0] = Reader{read_nobody, nullptr};
    writers_[0] = Writer{write_nobody, nullptr};
}

void Ports::add_reader(uint16_t first, uint16_t last, Reader r) {
    claim(read_slot_, readers_, read_count_, first, last, r);
}

void Ports::add_writer(uint16_t first, uint16_t last, Writer w) {
    claim(write_slot_, writers_, write_count_, first, last, w);
}

}  // namespace pc
