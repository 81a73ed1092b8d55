// Key events on their way to the keyboard controller.
//
// The program does not take keys from an interrupt: once per frame it reads
// whatever byte the controller's data port (60h) holds, the last scan code
// received. A make code and its break code handed over in the same frame
// would leave only the break to be seen, so a quick tap would be lost. The
// queue therefore hands over codes in order up to and including one make
// code per frame and keeps the rest for the following frames.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

namespace host {

// Set-1 scan codes.
constexpr uint8_t kSpaceMake = 0x39;
constexpr uint8_t kBreakBit = 0x80;       // make | 80h = break
constexpr uint8_t kExtendedPrefix = 0xE0;  // precedes the codes of the grey keys

class KeyQueue {
public:
    // A key went down (make) or up (break); `extended` keys send E0h first.
    void key(uint8_t make_code, bool extended, bool down);
    // The space bar pressed and released, as when the window is closed.
    void tap_space();
    // Hands this frame's codes to `receive`.
    void deliver(const std::function<void(uint8_t)>& receive);

private:
    std::deque<uint8_t> codes_;
};

}  // namespace host
