#include "host/outputs/opl_capture.h"

#include <stdexcept>

#include "host/run.h"

namespace host {

void OplCapture::attach(pc::Machine& m) {
    if (pc::Adlib* card = m.adlib())
        card->on_write = [this](pc::dots when, uint8_t reg, uint8_t value) { writer_.on_write(when, reg, value); };
}

void OplCapture::save(const pc::Machine& m) const {
    std::string error;
    if (!writer_.save(path_, m.now(), &error)) throw std::runtime_error("cannot write " + path_ + ": " + error);
}

std::unique_ptr<OplCapture> capture_for(const std::string& path, pc::Machine& m) {
    if (path.empty()) return nullptr;
    auto capture = std::make_unique<OplCapture>(path);
    capture->attach(m);
    return capture;
}

int save_capture(const std::unique_ptr<OplCapture>& capture, const pc::Machine& m, int code) {
    if (!capture) return code;
    try {
        capture->save(m);
    } catch (const std::exception& e) {
        report_error(e.what());
        return kHostFailureExit;
    }
    return code;
}

}  // namespace host
