// The OPL emulator's thread: blocks of timed register writes in, sound out,
// in the order the card made them.
#include "opl_thread.h"

#include <algorithm>
#include <system_error>

#include "threads.h"

namespace pc {

OplThread::OplThread(std::unique_ptr<OplChip> chip, bool threaded) : chip_(std::move(chip)) {
    if (!threaded || !kThreadsExist) return;
    try {
        worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // No thread to be had: the blocks are made in place instead.
    }
}

OplThread::~OplThread() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_ready_.notify_one();
    worker_.join();
}

void OplThread::write(uint8_t reg, uint8_t value) { open_.writes.push_back({due_, reg, value}); }

void OplThread::run_to(uint64_t samples, const Sink& sink) {
    if (samples > due_) {
        due_ = samples;
        open_.end = due_;
        if (open_.end - open_.first >= kBlockSamples) publish();
    }
    // Once the chip is too far behind, the card waits until it has caught up
    // half way, so it sleeps once every few blocks rather than at each.
    hand_over(sink, kMaxBlocksInFlight, kMaxBlocksInFlight / 2);
}

void OplThread::drain(const Sink& sink) {
    if (open_.end > open_.first || !open_.writes.empty()) publish();
    hand_over(sink, 0, 0);
}

void OplThread::publish() {
    Block block = std::move(open_);
    open_ = Block{};
    open_.first = open_.end = block.end;
    ++published_;
    if (!worker_.joinable()) {
        make(block);
        finished_.push_back(std::move(block));
        finished_count_.fetch_add(1, std::memory_order_release);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.push_back(std::move(block));
    }
    work_ready_.notify_one();
}

void OplThread::make(Block& block) {
    const size_t frames = size_t(block.end - block.first);
    block.sound.resize(2 * frames);
    chip_->make(block.writes.data(), block.writes.size(), block.first, frames, block.sound.data());
}

void OplThread::hand_over(const Sink& sink, uint64_t wait_above, uint64_t wait_until) {
    const uint64_t finished = finished_count_.load(std::memory_order_acquire);
    if (finished == delivered_ && published_ - finished <= wait_above) return;
    std::deque<Block> ready;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (published_ - finished_count_.load() > wait_above) {
            wake_at_ = published_ - wait_until;
            block_done_.wait(lock, [&] { return finished_count_.load() >= wake_at_; });
            wake_at_ = kNobodyWaits;
        }
        ready.swap(finished_);
    }
    for (Block& block : ready) {
        ++delivered_;
        if (!block.sound.empty() && sink) sink(block.sound.data(), block.sound.size() / 2);
    }
}

void OplThread::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [&] { return stopping_ || !queued_.empty(); });
        if (stopping_) return;
        Block block = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        make(block);
        lock.lock();
        finished_.push_back(std::move(block));
        if (finished_count_.fetch_add(1, std::memory_order_release) + 1 >= wake_at_) block_done_.notify_one();
    }
}

}  // namespace pc
