// --dro: the card's register writes of a run, streamed into the file.
#pragma once

#include <string>

#include "host/outputs/dro_writer.h"
#include "host/outputs/output.h"
#include "pc/machine.h"

namespace host {

class OplCapture : public Output {
public:
    // Makes the file's temporary; throws std::runtime_error when it cannot.
    explicit OplCapture(const std::string& path) { writer_.open(path); }
    // Hooks the machine's card (a machine without one gives an empty capture).
    void attach(pc::Machine& m) override;
    // The writes so far go to the file once enough have gathered.
    void frame(const pc::Frame&, uint64_t) override;
    // Completes the file, up to the machine's present time; throws
    // std::runtime_error when it cannot.
    void finish(const pc::Machine& m) override { writer_.finish(m.now()); }

private:
    DroWriter writer_;
};

}  // namespace host
