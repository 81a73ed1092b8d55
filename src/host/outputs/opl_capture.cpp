// The card's register writes, taken as they happen and streamed to the file.
#include "host/outputs/opl_capture.h"

namespace host {

namespace {
// About a minute of the intro's music: one write to the file, not one a frame.
constexpr size_t kFlushBytes = 1 << 16;
}  // namespace

void OplCapture::attach(pc::Machine& m) {
    if (pc::Adlib* card = m.adlib())
        card->on_write = [this](pc::dots when, uint8_t reg, uint8_t value) { writer_.on_write(when, reg, value); };
}

void OplCapture::frame(const pc::Frame&, uint64_t) {
    if (writer_.waiting() >= kFlushBytes) writer_.flush();
}

}  // namespace host
