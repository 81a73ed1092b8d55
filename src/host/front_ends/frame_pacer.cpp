// Frame pacing against the wall clock.
#include "host/front_ends/frame_pacer.h"

#include <thread>

#include "pc/clock.h"

namespace host {

namespace {
// Later than this and the run is deemed stalled rather than slow.
constexpr auto kMaxLag = std::chrono::milliseconds(250);
}  // namespace

FramePacer::FramePacer() : start_(clock::now()) {}

FramePacer::clock::time_point FramePacer::due(uint64_t number) const {
    // The product passes 64 bits after some 51,000 frames, about 12 minutes, hence 128. A `number`
    // below start_frame_ would wrap.
    const unsigned __int128 frames = number - start_frame_;
    const auto ns = uint64_t(frames * pc::kDotsPerFrame * 1'000'000'000u / pc::kDotClockHz);
    return start_ + std::chrono::nanoseconds(ns);
}

void FramePacer::restart(uint64_t number) {
    start_ = clock::now();
    start_frame_ = number;
}

bool FramePacer::wait_for(uint64_t number) {
    const clock::time_point now = clock::now();
    const clock::time_point when = due(number);
    // Tested before the one-frame check, which would otherwise answer false and keep the old
    // start.
    if (now > when + kMaxLag) {
        start_ = now;
        start_frame_ = number;
        return true;
    }
    if (now > due(number + 1)) return false;
    // A frame less than one period late gets here too, and does not sleep.
    std::this_thread::sleep_until(when);
    return true;
}

bool FramePacer::frame_due(uint64_t number) {
    // Only late frames count: 1, 2 and 3 return false, the fourth fails 4 < 4 and is presented.
    if (!wait_for(number) && ++skipped_ < kMaxSkippedFrames) return false;
    skipped_ = 0;
    return true;
}

}  // namespace host
