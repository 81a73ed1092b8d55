// The card's chip from Nuked's OPL2 part (nuked_opl2.c): the nine channels
// on one chip, or for a capture split over up to three chips on threads of
// their own, each given every write, their sums added before the one clip.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "pc/opl/nuked_opl2.h"
#include "pc/opl_chip.h"
#include "pc/threads.h"

namespace pc {

namespace {

// A capture hands the chip block after block with hardly a pause between
// them: a thread waiting for the next block or for its helpers looks for it
// a while before it sleeps, as a sleep and its wake-up cost about as much as
// a third of a block's work. It first looks this many times in a row (some
// microseconds), then gives its core to other threads between looks (on a
// machine with more threads than cores the one it waits for may need it).
constexpr int kLooksInARow = 1'000;
constexpr int kLooksBetweenYields = 200;

inline void pause_a_moment() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until `done()` (which reads atomics); the lock and `cv` only once
// looking has not found it.
template <class Done>
void wait_for(std::mutex& mutex, std::condition_variable& cv, Done done) {
    for (int i = 0; i < kLooksInARow; ++i) {
        if (done()) return;
        pause_a_moment();
    }
    for (int i = 0; i < kLooksBetweenYields; ++i) {
        if (done()) return;
        std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, done);
}

// The channels each thread makes, by the number of threads: about as many
// each, the rhythm section's three together.
std::vector<unsigned> channel_split(unsigned threads) {
    switch (threads) {
    case 1: return {OPL2_ALL_CHANNELS};
    case 2: return {0x01f, 0x1e0};
    default: return {0x007, 0x038, OPL2_RHYTHM_CHANNELS};
    }
}

// Some of the channels on a chip of their own, which takes every write.
class ChannelSet {
public:
    explicit ChannelSet(unsigned channels) : channels_(channels), chip_(opl2_new()) {
        if (!chip_) throw std::bad_alloc();
    }
    ~ChannelSet() { opl2_free(chip_); }
    ChannelSet(const ChannelSet&) = delete;
    ChannelSet& operator=(const ChannelSet&) = delete;

    // The sums of `frames` samples from `first` on into `sums`.
    void make(const OplChip::Write* writes, size_t count, uint64_t first, size_t frames, int32_t* sums) {
        uint64_t made = first;
        auto run = [&](uint64_t until) {
            if (until <= made) return;
            opl2_mix(chip_, channels_, sums + 2 * (made - first), size_t(until - made));
            made = until;
        };
        for (size_t i = 0; i < count; ++i) {
            run(writes[i].sample);
            opl2_write(chip_, writes[i].reg, writes[i].value);
        }
        run(first + frames);
    }

private:
    unsigned channels_;
    opl2_chip* chip_;
};

class Opl2Chip final : public OplChip {
public:
    explicit Opl2Chip(unsigned threads) {
        if (!kThreadsExist) threads = 1;
        for (unsigned channels : channel_split(std::clamp(threads, 1u, 3u))) {
            sets_.push_back(std::make_unique<ChannelSet>(channels));
            sums_.emplace_back();
        }
        try {
            for (size_t s = 1; s < sets_.size(); ++s) helpers_.emplace_back([this, s] { help(s); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for: the whole chip on this one.
            stop_helpers();
            sets_.clear();
            sets_.push_back(std::make_unique<ChannelSet>(OPL2_ALL_CHANNELS));
            sums_.resize(1);
        }
    }
    ~Opl2Chip() override { stop_helpers(); }

    void make(const Write* writes, size_t count, uint64_t first, size_t frames, int16_t* out) override {
        for (auto& sums : sums_) sums.resize(2 * frames);
        if (!helpers_.empty()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                job_ = {writes, count, first, frames};
                busy_helpers_.store(helpers_.size(), std::memory_order_relaxed);
                job_number_.fetch_add(1, std::memory_order_release);
            }
            job_ready_.notify_all();
        }
        sets_[0]->make(writes, count, first, frames, sums_[0].data());
        if (!helpers_.empty())
            wait_for(mutex_, job_done_, [&] { return busy_helpers_.load(std::memory_order_acquire) == 0; });
        for (size_t i = 0; i < 2 * frames; ++i) {
            int32_t sum = 0;
            for (const auto& sums : sums_) sum += sums[i];
            out[i] = opl2_clip(sum);
        }
    }

private:
    struct Job {
        const Write* writes = nullptr;
        size_t count = 0;
        uint64_t first = 0;
        size_t frames = 0;
    };

    // A helper thread: set `s` of every block the chip makes.
    void help(size_t s) {
        uint64_t done = 0;
        for (;;) {
            wait_for(mutex_, job_ready_, [&] {
                return stopping_.load(std::memory_order_acquire) || job_number_.load(std::memory_order_acquire) != done;
            });
            if (stopping_.load(std::memory_order_acquire)) return;
            done = job_number_.load(std::memory_order_acquire);
            // The job is written before its number is counted up and stays
            // until every helper has finished it.
            const Job job = job_;
            sets_[s]->make(job.writes, job.count, job.first, job.frames, sums_[s].data());
            if (busy_helpers_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(mutex_);  // the caller sleeps under it or sees 0 first
                job_done_.notify_one();
            }
        }
    }

    void stop_helpers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_.store(true, std::memory_order_release);
        }
        job_ready_.notify_all();
        for (std::thread& t : helpers_) t.join();
        helpers_.clear();
    }

    std::vector<std::unique_ptr<ChannelSet>> sets_;  // sets_[0] on the calling thread
    std::vector<std::vector<int32_t>> sums_;         // each set's sums of the block

    std::mutex mutex_;
    std::condition_variable job_ready_, job_done_;
    Job job_;  // the block in hand, while job_number_ counts it
    std::atomic<uint64_t> job_number_{0};
    std::atomic<size_t> busy_helpers_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> helpers_;  // last: they use everything above
};

}  // namespace

std::unique_ptr<OplChip> make_opl_chip(unsigned threads) { return std::make_unique<Opl2Chip>(threads); }

}  // namespace pc
