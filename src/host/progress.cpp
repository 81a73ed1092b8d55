// The progress line of long headless runs.
#include "host/progress.h"

#include <unistd.h>

#include <cstdio>

namespace host {

namespace {
constexpr auto kQuietStart = std::chrono::seconds(2);
constexpr auto kInterval = std::chrono::milliseconds(250);
}  // namespace

ProgressLine::ProgressLine(uint64_t total_frames)
    : enabled_(::isatty(STDERR_FILENO) == 1), total_(total_frames), start_(clock::now()), next_(start_ + kQuietStart) {}

ProgressLine::~ProgressLine() {
    if (!shown_) return;
    std::fprintf(stderr, "\rframe %llu: done\033[K\n", static_cast<unsigned long long>(last_));
}

void ProgressLine::frame(uint64_t number) {
    last_ = number;
    if (!enabled_ || (number & 15) != 0) return;  // the clock is read every 16th frame
    const clock::time_point now = clock::now();
    if (now < next_) return;
    next_ = now + kInterval;
    if (total_ != 0) {
        std::fprintf(stderr, "\rframe %llu/%llu", static_cast<unsigned long long>(number),
                     static_cast<unsigned long long>(total_));
    } else {
        std::fprintf(stderr, "\rframe %llu (Ctrl-C ends the run)", static_cast<unsigned long long>(number));
    }
    std::fflush(stderr);
    shown_ = true;
}

}  // namespace host
