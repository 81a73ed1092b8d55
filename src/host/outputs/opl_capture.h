// --dro: the card's register writes of a run, saved when the run has ended.
#pragma once

#include <string>

#include "host/outputs/dro_writer.h"
#include "host/outputs/output.h"
#include "pc/machine.h"

namespace host {

class OplCapture : public Output {
public:
    explicit OplCapture(std::string path) : path_(std::move(path)) {}
    // Hooks the machine's card (a machine without one gives an empty capture).
    void attach(pc::Machine& m) override;
    // Writes the file, up to the machine's present time; throws
    // std::runtime_error when it cannot.
    void finish(const pc::Machine& m) override;

private:
    std::string path_;
    DroWriter writer_;
};

}  // namespace host
