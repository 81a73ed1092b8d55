// The card's register writes, taken as they happen and saved at the end.
#include "host/outputs/opl_capture.h"

#include <stdexcept>

namespace host {

void OplCapture::attach(pc::Machine& m) {
    if (pc::Adlib* card = m.adlib())
        card->on_write = [this](pc::dots when, uint8_t reg, uint8_t value) { writer_.on_write(when, reg, value); };
}

void OplCapture::finish(const pc::Machine& m) {
    std::string error;
    if (!writer_.save(path_, m.now(), &error)) throw std::runtime_error("cannot write " + path_ + ": " + error);
}

}  // namespace host
