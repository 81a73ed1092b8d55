// The 8042 keyboard controller, as far as a program that polls it sees it.
//
// Ports:
//   60h  read: the last scan code received (set 1). The byte stays readable
//        until the next one arrives; reading does not consume it, but it
//        empties the output buffer.
//   64h  read: status, bit 0 = output buffer full (a byte not yet read)
// IRQ 1 follows the output-buffer-full flag: it rises when a byte arrives in
// an empty buffer and falls when the CPU reads 60h, so a byte the program has
// read leaves no request behind at the 8259.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

class Pic;
class Ports;

class KeyboardController {
public:
    static constexpr uint16_t kDataPort = 0x60;
    static constexpr uint16_t kStatusPort = 0x64;
    static constexpr int kIrq = 1;

    explicit KeyboardController(Pic& pic) : pic_(pic) {}

    // Registers 60h and 64h (read) in the machine's port table.
    void attach(Ports& ports);

    uint8_t in8(uint16_t port);

    // A scan code from the keyboard (make code, or make | 80h for a break).
    void receive(uint8_t scan_code);

    // Called after a byte has raised IRQ 1 (the machine takes the request
    // then, if it can).
    std::function<void()> on_request;

private:
    Pic& pic_;
    uint8_t data_ = 0;
    bool output_full_ = false;
};

}  // namespace pc
