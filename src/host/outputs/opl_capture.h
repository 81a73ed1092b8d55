// --dro: the card's register writes of a run, saved when the run has ended.
#pragma once

#include <memory>
#include <string>

#include "host/outputs/dro_writer.h"
#include "pc/machine.h"

namespace host {

class OplCapture {
public:
    explicit OplCapture(std::string path) : path_(std::move(path)) {}
    // Hooks the machine's card (a machine without one gives an empty capture).
    void attach(pc::Machine& m);
    // Writes the file, up to the machine's present time; throws
    // std::runtime_error when it cannot.
    void save(const pc::Machine& m) const;

private:
    std::string path_;
    DroWriter writer_;
};

// The capture --dro asks for, hooked to `m`; null without --dro.
std::unique_ptr<OplCapture> capture_for(const std::string& path, pc::Machine& m);
// Saves the capture after a run that ended with `code`: returns `code`, or
// kHostFailureExit (after saying why) when the file cannot be written.
int save_capture(const std::unique_ptr<OplCapture>& capture, const pc::Machine& m, int code);

}  // namespace host
