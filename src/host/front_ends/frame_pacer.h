// Holds an interactive run to the VGA's frame rate of wall time: frame n is
// due n * 359,200 / 25,175,000 s (70.086 Hz) after the start, whatever the
// display's own refresh rate.
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

class FramePacer {
public:
    using clock = std::chrono::steady_clock;

    FramePacer();
    // Sleeps until frame `number` is due. A run that has fallen far behind
    // (the host stalled) starts counting afresh instead of racing to catch up.
    // False when the frame is already more than a frame late: presenting
    // it may then be skipped to catch up.
    bool wait_for(uint64_t number);
    // Waits for frame `number` and says whether to present it. A display
    // slower than 70 Hz (or a slow host) costs frames, not time: a late frame
    // is not presented, but after kMaxSkippedFrames - 1 skipped in a row the
    // next one is, late or not.
    bool frame_due(uint64_t number);
    // Counts from now on as if frame `number` were due now (after a pause).
    void restart(uint64_t number);
    // When frame `number` is due.
    clock::time_point due(uint64_t number) const;

    static constexpr int kMaxSkippedFrames = 4;

private:
    clock::time_point start_;
    uint64_t start_frame_ = 0;
    int skipped_ = 0;
};

}  // namespace host
