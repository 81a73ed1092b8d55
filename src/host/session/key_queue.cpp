// Keys held back so that the program sees each make code (one a frame).
#include "host/session/key_queue.h"

namespace host {

void KeyQueue::key(uint8_t make_code, bool extended, bool down) {
    if (stopping_ || codes_.size() + (extended ? 2 : 1) > kMaxQueuedCodes) return;
    if (extended) codes_.push_back(kExtendedPrefix);
    codes_.push_back(down ? make_code : uint8_t(make_code | kBreakBit));
}

void KeyQueue::press_stop() {
    if (stopping_) return;
    stopping_ = true;
    codes_.assign(1, kSpaceMake);
}

void KeyQueue::deliver(const std::function<void(uint8_t)>& receive) {
    while (!codes_.empty()) {
        const uint8_t code = codes_.front();
        codes_.pop_front();
        receive(code);
        if (code != kExtendedPrefix && (code & kBreakBit) == 0) return;  // let the program see this make
    }
}

}  // namespace host
