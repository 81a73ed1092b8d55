// A progress line on stderr for long headless runs ("frame 1234/10000"),
// redrawn in place with \r. Only on a terminal, only after the first couple
// of seconds, and at most a few times a second.
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

class ProgressLine {
public:
    explicit ProgressLine(uint64_t total_frames);
    ~ProgressLine();
    void frame(uint64_t number);

private:
    using clock = std::chrono::steady_clock;
    bool enabled_;
    bool shown_ = false;
    uint64_t total_;
    uint64_t last_ = 0;
    clock::time_point start_;
    clock::time_point next_;
};

}  // namespace host
