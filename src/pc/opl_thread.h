// The card's OPL emulator on a thread of its own.
//
// The card says how many samples are due and hands over each register write
// as it happens, so each takes effect from the next sample on; this runs the chip through them in
// that order (samples up to the stamp, then the write) on its own thread, in
// blocks of kBlockSamples, and hands the finished blocks back in order on the
// card's thread. The samples are therefore the same, one for one, as running
// the chip in place, however the two threads are scheduled; only when they
// arrive differs: a block reaches the sink once it is finished, at most
// kMaxBlocksInFlight blocks behind the card, and drain() brings everything due.
//
// Where no threads exist (a WebAssembly build without them), or when asked,
// each block is generated in place as it is handed over.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "opl_chip.h"

namespace pc {

class OplThread {
public:
    // Receives interleaved stereo samples, `frames` of them, in order.
    using Sink = std::function<void(int16_t* samples, size_t frames)>;

    // About 10 ms of sound a block. The card may run up to about a third of
    // a second ahead of the chip: enough to ride out the card's thread being
    // held up (a slow write of a file, a busy machine) without the chip
    // waiting; a paced front end never gets that far ahead.
    static constexpr uint64_t kBlockSamples = 512;
    static constexpr uint64_t kMaxBlocksInFlight = 32;

    // Runs `chip` on a thread of its own, or in place when `threaded` is
    // false.
    OplThread(std::unique_ptr<OplChip> chip, bool threaded = true);
    ~OplThread();
    OplThread(const OplThread&) = delete;
    OplThread& operator=(const OplThread&) = delete;

    // Register `reg` of the chip becomes `value` from the first sample not
    // yet due on (sample due(), counted from 0).
    void write(uint8_t reg, uint8_t value);
    // Samples 0 .. samples - 1 are due. Hands every finished block to `sink`;
    // waits only while the chip is more than kMaxBlocksInFlight behind.
    void run_to(uint64_t samples, const Sink& sink);
    // Waits until every due sample is made and hands them all to `sink`.
    void drain(const Sink& sink);

    // Samples due so far.
    uint64_t due() const { return due_; }

private:
    using Write = OplChip::Write;
    // The writes and samples of one stretch of time, and the sound it made.
    struct Block {
        uint64_t first = 0;  // the first sample of the block
        uint64_t end = 0;    // one past its last sample
        std::vector<Write> writes;
        std::vector<int16_t> sound;
    };

    void publish();
    void make(Block& block);
    // Delivers the finished blocks; first, when more than `wait_above` are
    // unfinished, waits until no more than `wait_until` are.
    void hand_over(const Sink& sink, uint64_t wait_above, uint64_t wait_until);
    void work();

    std::unique_ptr<OplChip> chip_;  // touched only by make()

    // The card's side.
    Block open_;              // the block being filled
    uint64_t due_ = 0;        // samples due
    uint64_t published_ = 0;  // blocks handed to the chip
    uint64_t delivered_ = 0;  // blocks handed to the sink

    // Shared, under mutex_.
    std::mutex mutex_;
    std::condition_variable work_ready_;  // a block was queued, or stop
    std::condition_variable block_done_;  // a block was finished
    std::deque<Block> queued_;            // published, not yet started
    std::deque<Block> finished_;          // made, not yet delivered
    std::atomic<uint64_t> finished_count_{0};
    static constexpr uint64_t kNobodyWaits = ~uint64_t(0);
    uint64_t wake_at_ = kNobodyWaits;  // the finished count the card waits for
    bool stopping_ = false;

    std::thread worker_;  // last: starts after everything above exists
};

}  // namespace pc
