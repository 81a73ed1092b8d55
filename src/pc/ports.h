// The I/O port space of the emulated PC: 64 K byte ports, each reaching at
// most one device's read handler and one write handler. Devices register the
// ports they decode when the machine wires them; a port nobody decodes reads
// FFh (no card drives the ISA data lines) and ignores writes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace pc {

class Ports {
public:
    using Reader = std::function<uint8_t(uint16_t port)>;
    using Writer = std::function<void(uint16_t port, uint8_t value)>;

    static constexpr uint8_t kNoDevice = 0xFF;

    Ports();

    // Ports first .. last (inclusive) now read through `r` / write through `w`.
    void register_read(uint16_t first, uint16_t last, Reader r);
    void register_write(uint16_t first, uint16_t last, Writer w);

    uint8_t in8(uint16_t port) const;
    void out8(uint16_t port, uint8_t value) const;

private:
    // Slot 0 is "nobody"; a port holds the index of its handler.
    std::array<uint8_t, 0x10000> read_slot_{};
    std::array<uint8_t, 0x10000> write_slot_{};
    std::vector<Reader> readers_;
    std::vector<Writer> writers_;
};

}  // namespace pc
