// The I/O port space of the emulated PC: 64 K byte ports, each reaching at
// most one device's read handler and one write handler. Devices register the
// ports they decode when the machine wires them; a port nobody decodes reads
// FFh (no card drives the ISA data lines) and ignores writes.
//
// A handler is a plain function and the device it serves: a program reads
// some ports (a status register it waits on) many thousand times a second,
// and each access is one table look-up and one call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

class Ports {
public:
    static constexpr uint8_t kNoDevice = 0xFF;

    Ports();

    // Ports first .. last (inclusive) now read through `read(device, port)`
    // / write through `write(device, port, value)`; `read` and `write` are
    // lambdas without captures.
    template <typename Device, typename Read>
    void register_read(uint16_t first, uint16_t last, Device& device, Read) {
        add_reader(
            first, last,
            Reader{[](void* d, uint16_t port) -> uint8_t { return Read{}(*static_cast<Device*>(d), port); }, &device});
    }
    template <typename Device, typename Write>
    void register_write(uint16_t first, uint16_t last, Device& device, Write) {
        add_writer(first, last,
                   Writer{[](void* d, uint16_t port, uint8_t value) { Write{}(*static_cast<Device*>(d), port, value); },
                          &device});
    }
    // A device that decodes `port` and port + 1 may take a word written to
    // the pair in one call, `write(device, port, value)`, which must do what
    // the low byte to `port` and then the high byte to port + 1 would.
    template <typename Device, typename Write>
    void register_word_write(uint16_t port, Device& device, Write) {
        set_word_writer(port, &device,
                        [](void* d, uint16_t p, uint16_t value) { Write{}(*static_cast<Device*>(d), p, value); });
    }
    // The same for a run of bytes written to one port (REP OUTSB), in
    // order: `write(device, port, data, count)`.
    template <typename Device, typename Write>
    void register_block_write(uint16_t port, Device& device, Write) {
        set_block_writer(port, &device, [](void* d, uint16_t p, const uint8_t* data, uint16_t count) {
            Write{}(*static_cast<Device*>(d), p, data, count);
        });
    }

    uint8_t in8(uint16_t port) const {
        const Reader& r = readers_[read_slot_[port]];
        return r.call(r.device, port);
    }
    void out8(uint16_t port, uint8_t value) const {
        const Writer& w = writers_[write_slot_[port]];
        w.call(w.device, port, value);
    }
    // OUT DX, AX: the low byte to `port`, then the high byte to port + 1.
    void out16(uint16_t port, uint16_t value) const {
        const Writer& w = writers_[write_slot_[port]];
        if (w.word) return w.word(w.device, port, value);
        out16_as_bytes(port, value);
    }
    // REP OUTSB: `count` bytes to `port`, in order.
    void out8_block(uint16_t port, const uint8_t* data, uint16_t count) const {
        const Writer& w = writers_[write_slot_[port]];
        if (w.block) return w.block(w.device, port, data, count);
        out8_block_as_bytes(port, data, count);
    }

private:
    struct Reader {
        uint8_t (*call)(void* device, uint16_t port);
        void* device;
    };
    using WordWrite = void (*)(void* device, uint16_t port, uint16_t value);
    using BlockWrite = void (*)(void* device, uint16_t port, const uint8_t* data, uint16_t count);
    struct Writer {
        void (*call)(void* device, uint16_t port, uint8_t value);
        void* device;
        WordWrite word = nullptr;    // the pair port, port + 1 in one go, if the device takes it
        BlockWrite block = nullptr;  // a run of bytes in one go, if the device takes it
    };
    struct PortRange {
        uint16_t first = 0, last = 0;
    };
    static constexpr std::size_t kSlots = 256;

    void add_reader(uint16_t first, uint16_t last, Reader r);
    void add_writer(uint16_t first, uint16_t last, Writer w);
    void out16_as_bytes(uint16_t port, uint16_t value) const;
    void out8_block_as_bytes(uint16_t port, const uint8_t* data, uint16_t count) const;
    Writer& sole_writer(uint16_t port, const void* device);
    void set_word_writer(uint16_t port, void* device, WordWrite w);
    void set_block_writer(uint16_t port, void* device, BlockWrite w);

    // A port holds the index of its handler; slot 0 is "nobody".
    std::array<uint8_t, 0x10000> read_slot_{};
    std::array<uint8_t, 0x10000> write_slot_{};
    std::array<Reader, kSlots> readers_{};
    std::array<Writer, kSlots> writers_{};
    std::array<PortRange, kSlots> writer_ports_{};  // the ports each write handler serves
    std::size_t read_count_ = 1, write_count_ = 1;
};

}  // namespace pc
