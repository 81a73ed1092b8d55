// What every output of a run (PNG frames, WAV, video, the card's register
// writes) is to the session that feeds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/cli/cli.h"
#include "pc/machine.h"

namespace host {

// Something that takes what a run shows and plays and keeps it (a PNG
// sequence, a WAV file, a video, the card's register writes).
class Output {
public:
    virtual ~Output() = default;
    // Once, before the program starts.
    virtual void attach(pc::Machine&) {}
    // Frame `number`, counted from 1.
    virtual void frame(const pc::Frame&, uint64_t /*number*/) {}
    virtual void audio(const int16_t* /*samples*/, size_t /*frames*/) {}
    // True when audio() keeps the sound.
    virtual bool takes_audio() const { return false; }
    // True when frame() keeps the picture.
    virtual bool takes_pictures() const { return false; }
    // After the run. Throws std::runtime_error when the output cannot be
    // completed; what is only worth a word goes to report_error.
    virtual void finish(const pc::Machine&) {}
};

using Outputs = std::vector<std::unique_ptr<Output>>;
// Makes a run's outputs; throws std::runtime_error when one cannot be opened.
using OutputMaker = std::function<Outputs(const Options&)>;

}  // namespace host
