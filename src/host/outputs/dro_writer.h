// A capture of the card's register writes as a DOSBox Raw OPL file, version
// 2.0: a header, a table of the registers used, then (index, value) pairs
// with millisecond delays between them. Timer registers (02h-04h) make no
// sound and are left out.
//
// Use: keep one writer for the run, point the card's write hook at it
//   adlib->on_write = [&](pc::dots t, uint8_t r, uint8_t v) { dro.on_write(t, r, v); };
// and call save() once the run has ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/clock.h"

namespace host {

class DroWriter {
public:
    // `start`: the machine time at which the capture begins (its time 0).
    explicit DroWriter(pc::dots start = 0);

    void on_write(pc::dots when, uint8_t reg, uint8_t value);

    // Writes the capture (under a temporary name, renamed when whole); `end`
    // is the machine time the capture ends at (its length). Returns false
    // when the file cannot be written, with the system's reason (e.g. "No
    // such file or directory") in `error`; nothing is left behind then.
    bool save(const std::string& path, pc::dots end, std::string* error = nullptr) const;

    // The bytes save() writes, for tests.
    std::vector<uint8_t> bytes(pc::dots end) const;

private:
    struct Event {
        uint32_t ms;
        uint8_t reg;
        uint8_t value;
    };
    uint32_t milliseconds(pc::dots when) const;

    pc::dots start_;
    std::vector<Event> events_;
};

}  // namespace host
