// A capture of the card's register writes as a DOSBox Raw OPL file, version
// 2.0: a header, a table of the registers used, then (index, value) pairs
// with millisecond delays between them. Timer registers (02h-04h) make no
// sound and are left out.
//
// The pairs go to the file as the run makes them, at the offset they would
// have behind the largest table; the table (registers in order of first use)
// and so the delay codes are known only at the end, when the pairs are moved
// up behind the real table, their delay codes filled in, and the header's
// counts written. A run's capture takes no memory that grows with the run.
//
// Use: keep one writer for the run, open() its file, point the card's write
// hook at it
//   adlib->on_write = [&](pc::dots t, uint8_t r, uint8_t v) { dro.on_write(t, r, v); };
// flush() now and then (each frame) and finish() once the run has ended.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/outputs/staged_file.h"
#include "pc/clock.h"

namespace host {

// The format's length and delays are 32-bit milliseconds: about 49.7 days.
constexpr uint64_t kDroMaxMilliseconds = 0xFFFFFFFFull;

class DroWriter {
public:
    // `start`: the machine time at which the capture begins (its time 0).
    explicit DroWriter(pc::dots start = 0);
    ~DroWriter();

    // Streams the capture into `path` (under a temporary name until
    // finish()); throws std::runtime_error when the file cannot be made.
    void open(const std::string& path);

    void on_write(pc::dots when, uint8_t reg, uint8_t value);

    // Hands the pairs made so far to the file; throws when it cannot take them.
    void flush();
    // The bytes waiting for flush().
    size_t waiting() const { return pending_.size(); }

    // Completes the file (`end`: the machine time the capture ends at, its
    // length) and gives it its name; throws std::runtime_error when it
    // cannot (nothing is left behind then).
    void finish(pc::dots end);

    // The whole capture without a file (open() never called), for tests.
    std::vector<uint8_t> bytes(pc::dots end);

private:
    uint64_t milliseconds(pc::dots when) const;
    void delay_until(uint64_t ms);
    std::vector<uint8_t> header(uint64_t length_ms) const;
    [[noreturn]] void fail(const std::string& reason);

    pc::dots start_;
    std::array<int, 256> code_;   // each register's index in the table, -1 if none
    std::vector<uint8_t> table_;  // registers in order of first use
    uint64_t now_ms_ = 0;         // where the pairs have got to
    uint64_t pairs_ = 0;          // pairs made
    bool full_ = false;           // the format's length reached
    std::vector<uint8_t> pending_;
    std::unique_ptr<StagedFile> file_;
};

}  // namespace host
