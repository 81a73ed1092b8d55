// Keys held back so that the program sees each make code (one a frame).
#include "host/front_ends/key_queue.h"

namespace host {

void KeyQueue::key(uint8_t make_code, bool extended, bool down) {
    if (extended) codes_.push_back(kExtendedPrefix);
    codes_.push_back(down ? make_code : uint8_t(make_code | kBreakBit));
}

void KeyQueue::tap_space() {
    key(kSpaceMake, false, true);
    key(kSpaceMake, false, false);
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
