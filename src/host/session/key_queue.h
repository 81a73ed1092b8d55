// Key events on their way to the keyboard controller.
//
// The program does not take keys from an interrupt: once per frame it reads
// whatever byte the controller's data port (60h) holds, the last scan code
// received. A make code and its break code handed over in the same frame
// would leave only the break to be seen, so a quick tap would be lost. The
// queue therefore hands over codes in order up to and including one make
// code per frame and keeps the rest for the following frames, at most
// kMaxQueuedCodes of them (a burst beyond that is dropped, so nothing waits
// long behind it).
//
// A stop (the window closed, a signal, q in the terminal) goes ahead of every
// queued key and holds the space bar down for good: the program sees it
// whenever it next reads the port, even if that is many frames away (during
// start-up it does not read the keyboard at all), and no later key releases it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace host {

// Set-1 scan codes.
constexpr uint8_t kSpaceMake = 0x39;
constexpr uint8_t kBreakBit = 0x80;        // make | 80h = break
constexpr uint8_t kExtendedPrefix = 0xE0;  // precedes the codes of the grey keys

// About a second of typing at one key a frame.
constexpr size_t kMaxQueuedCodes = 64;

class KeyQueue {
public:
    // A key went down (make) or up (break); `extended` keys send E0h first.
    // Dropped when the queue is full or the intro is being stopped.
    void key(uint8_t make_code, bool extended, bool down);
    // The space bar pressed and held, ahead of whatever is queued.
    void press_stop();
    bool stopping() const { return stopping_; }
    // Hands this frame's codes to `receive`.
    void deliver(const std::function<void(uint8_t)>& receive);

private:
    std::deque<uint8_t> codes_;
    bool stopping_ = false;
};

}  // namespace host
