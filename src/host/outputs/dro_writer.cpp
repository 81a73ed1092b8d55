// The register writes of a run streamed into a DRO 2.0 file.
#include "host/outputs/dro_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/session/session.h"

namespace host {

namespace {

constexpr char kSignature[8] = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L'};
constexpr uint16_t kVersionMajor = 2;
constexpr uint16_t kVersionMinor = 0;
constexpr uint8_t kHardwareOpl2 = 0;
constexpr uint8_t kFormatInterleaved = 0;
constexpr uint8_t kUncompressed = 0;
constexpr size_t kHeaderBytes = 26;
// A register byte of a pair is an index into the table (bit 7 would pick the
// second chip of a dual-chip capture); the table holds at most 128 entries.
constexpr size_t kMaxCodes = 126;        // two codes stay free for the delays
constexpr uint64_t kShortDelayMs = 256;  // short delay: (value + 1) ms
constexpr uint8_t kTimerFirst = 0x02;
constexpr uint8_t kTimerLast = 0x04;
// Until the table is complete a delay's code stands as one of these: no
// register's index is that large.
constexpr uint8_t kShortMark = 0xFE;
constexpr uint8_t kLongMark = 0xFF;
// Where the pairs go while the table grows: behind the largest table.
constexpr off_t kStreamedPairsAt = off_t(kHeaderBytes + kMaxCodes);
constexpr size_t kMoveChunk = 1 << 16;  // even: a pair never straddles two

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The delay marks of whole pairs given their codes.
void fill_delay_codes(uint8_t* pairs, size_t bytes, uint8_t short_delay, uint8_t long_delay) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        if (pairs[i] == kShortMark)
            pairs[i] = short_delay;
        else if (pairs[i] == kLongMark)
            pairs[i] = long_delay;
    }
}

}  // namespace

DroWriter::DroWriter(pc::dots start) : start_(start) { code_.fill(-1); }

DroWriter::~DroWriter() = default;

void DroWriter::open(const std::string& path) {
    file_ = std::make_unique<StagedFile>(path);
    if (::ftruncate(file_->fd(), kStreamedPairsAt) != 0 || ::lseek(file_->fd(), kStreamedPairsAt, SEEK_SET) < 0)
        fail(std::strerror(errno));
}

void DroWriter::fail(const std::string& reason) {
    const std::string path = file_ ? file_->path() : std::string("the capture");
    file_.reset();
    pending_.clear();
    throw std::runtime_error("cannot write " + path + ": " + reason);
}

uint64_t DroWriter::milliseconds(pc::dots when) const {
    if (when < start_) return 0;
    return uint64_t((unsigned __int128)(when - start_) * 1000 / pc::kDotClockHz);
}

void DroWriter::delay_until(uint64_t until) {
    uint64_t gap = until - now_ms_;
    while (gap >= kShortDelayMs) {
        const uint64_t units = std::min<uint64_t>(gap / kShortDelayMs, 256);
        pending_.push_back(kLongMark);
        pending_.push_back(uint8_t(units - 1));
        ++pairs_;
        gap -= units * kShortDelayMs;
    }
    if (gap > 0) {
        pending_.push_back(kShortMark);
        pending_.push_back(uint8_t(gap - 1));
        ++pairs_;
    }
    now_ms_ = until;
}

void DroWriter::on_write(pc::dots when, uint8_t reg, uint8_t value) {
    if (reg >= kTimerFirst && reg <= kTimerLast) return;
    const uint64_t ms = milliseconds(when);
    if (ms > kDroMaxMilliseconds) {
        if (!full_)
            report_error(
                (file_ ? file_->path() : std::string("the capture")) +
                " is full: a DRO capture holds at most 2^32 ms (49.7 days) and leaves out the rest of the run");
        full_ = true;
        return;
    }
    if (code_[reg] < 0) {
        if (table_.size() >= kMaxCodes) return;  // past the table's room
        code_[reg] = int(table_.size());
        table_.push_back(reg);
    }
    delay_until(std::max(ms, now_ms_));
    pending_.push_back(uint8_t(code_[reg]));
    pending_.push_back(value);
    ++pairs_;
}

void DroWriter::flush() {
    if (!file_ || pending_.empty()) return;
    if (!file_->append(pending_.data(), pending_.size())) fail(std::strerror(errno));
    pending_.clear();
}

std::vector<uint8_t> DroWriter::header(uint64_t length_ms) const {
    std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));
    put16(out, kVersionMajor);
    put16(out, kVersionMinor);
    put32(out, uint32_t(pairs_));
    put32(out, uint32_t(length_ms));
    out.push_back(kHardwareOpl2);
    out.push_back(kFormatInterleaved);
    out.push_back(kUncompressed);
    out.push_back(uint8_t(table_.size()));      // the short delay's code
    out.push_back(uint8_t(table_.size() + 1));  // the long delay's code
    out.push_back(uint8_t(table_.size()));
    out.insert(out.end(), table_.begin(), table_.end());
    return out;
}

std::vector<uint8_t> DroWriter::bytes(pc::dots end) {
    delay_until(std::max(std::min(milliseconds(end), kDroMaxMilliseconds), now_ms_));
    std::vector<uint8_t> out = header(now_ms_);
    fill_delay_codes(pending_.data(), pending_.size(), uint8_t(table_.size()), uint8_t(table_.size() + 1));
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
    return out;
}

void DroWriter::finish(pc::dots end) {
    if (!file_) return;
    delay_until(std::max(std::min(milliseconds(end), kDroMaxMilliseconds), now_ms_));
    flush();
    const int fd = file_->fd();
    const std::vector<uint8_t> head = header(now_ms_);
    // The pairs move up behind the table: each chunk is read before the
    // place it is written to (never behind where it was read) is reached.
    const uint64_t total = pairs_ * 2;
    std::vector<uint8_t> chunk(kMoveChunk);
    for (uint64_t done = 0; done < total;) {
        const size_t want = size_t(std::min<uint64_t>(kMoveChunk, total - done));
        const ssize_t got = ::pread(fd, chunk.data(), want, kStreamedPairsAt + off_t(done));
        if (got <= 0 || size_t(got) % 2 != 0) fail(got < 0 ? std::strerror(errno) : "the capture is short");
        fill_delay_codes(chunk.data(), size_t(got), uint8_t(table_.size()), uint8_t(table_.size() + 1));
        if (::pwrite(fd, chunk.data(), size_t(got), off_t(head.size() + done)) != got) fail(std::strerror(errno));
        done += uint64_t(got);
    }
    if (::pwrite(fd, head.data(), head.size(), 0) != ssize_t(head.size()) ||
        ::ftruncate(fd, off_t(head.size() + total)) != 0)
        fail(std::strerror(errno));
    try {
        file_->commit();
    } catch (...) {
        file_.reset();
        throw;
    }
    file_.reset();
}

}  // namespace host
