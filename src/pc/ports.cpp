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
    // A word path stands for the byte handlers of both its ports: one of
    // them taken over, it is gone.
    for (std::size_t k = 1; k < write_count_; ++k) {
        const uint16_t pair = uint16_t(writer_ports_[k].first + 1);
        if (writers_[k].word && pair >= first && pair <= last) writers_[k].word = nullptr;
    }
    claim(write_slot_, writers_, write_count_, first, last, w);
    writer_ports_[write_count_ - 1] = {first, last};
}

void Ports::out16_as_bytes(uint16_t port, uint16_t value) const {
    out8(port, uint8_t(value));
    out8(uint16_t(port + 1), uint8_t(value >> 8));
}

void Ports::out8_block_as_bytes(uint16_t port, const uint8_t* data, uint16_t count) const {
    for (uint16_t i = 0; i < count; ++i) out8(port, data[i]);
}

Ports::Writer& Ports::sole_writer(uint16_t port, const void* device) {
    // The handler must be the device's own and serve this port alone: a
    // word or block path stands for that one port's byte writes.
    const uint8_t k = write_slot_[port];
    if (!k || writers_[k].device != device || writer_ports_[k].first != port || writer_ports_[k].last != port)
        throw std::logic_error("a word or block write for a port the device does not decode alone");
    return writers_[k];
}

void Ports::set_word_writer(uint16_t port, void* device, WordWrite w) {
    if (write_slot_[uint16_t(port + 1)] == 0 || writers_[write_slot_[uint16_t(port + 1)]].device != device)
        throw std::logic_error("a word write for a port pair the device does not decode");
    sole_writer(port, device).word = w;
}

void Ports::set_block_writer(uint16_t port, void* device, BlockWrite w) { sole_writer(port, device).block = w; }

}  // namespace pc
