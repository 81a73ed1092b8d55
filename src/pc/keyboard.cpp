// The keyboard controller: the last scan code at 60h, its status, IRQ 1.
#include "keyboard.h"

#include "pic.h"
#include "ports.h"

namespace pc {

namespace {
constexpr uint8_t kOutputBufferFull = 0x01;
constexpr uint8_t kSystemFlag = 0x04;  // set after a successful self-test
}  // namespace

void KeyboardController::attach(Ports& ports) {
    for (uint16_t port : {kDataPort, kStatusPort})
        ports.register_read(port, port, *this, [](KeyboardController& k, uint16_t p) { return k.in8(p); });
}

uint8_t KeyboardController::in8(uint16_t port) {
    if (port == kDataPort) {
        output_full_ = false;
        pic_.lower(kIrq);
        return data_;
    }
    return uint8_t(kSystemFlag | (output_full_ ? kOutputBufferFull : 0));
}

void KeyboardController::receive(uint8_t scan_code) {
    data_ = scan_code;
    if (output_full_) return;  // IRQ 1 is high already: no new edge
    output_full_ = true;
    pic_.raise(kIrq);
    if (on_request) on_request();
}

}  // namespace pc
