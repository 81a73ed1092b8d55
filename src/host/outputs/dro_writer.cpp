// The register writes of a run collected and saved as a DRO 2.0 file.
#include "host/outputs/dro_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/outputs/staged_file.h"

namespace host {

namespace {

constexpr char kSignature[8] = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L'};
constexpr uint16_t kVersionMajor = 2;
constexpr uint16_t kVersionMinor = 0;
constexpr uint8_t kHardwareOpl2 = 0;
constexpr uint8_t kFormatInterleaved = 0;
constexpr uint8_t kUncompressed = 0;
// A register byte of a pair is an index into the table (bit 7 would pick the
// second chip of a dual-chip capture); the table holds at most 128 entries.
constexpr size_t kMaxCodes = 126;  // two codes stay free for the delays
constexpr uint32_t kShortDelayMs = 256;  // short delay: (value + 1) ms
constexpr uint8_t kTimerFirst = 0x02;
constexpr uint8_t kTimerLast = 0x04;

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

DroWriter::DroWriter(pc::dots start) : start_(start) {}

uint32_t DroWriter::milliseconds(pc::dots when) const {
    if (when < start_) return 0;
    return uint32_t((unsigned __int128)(when - start_) * 1000 / pc::kDotClockHz);
}

void DroWriter::on_write(pc::dots when, uint8_t reg, uint8_t value) {
    if (reg >= kTimerFirst && reg <= kTimerLast) return;
    events_.push_back({milliseconds(when), reg, value});
}

std::vector<uint8_t> DroWriter::bytes(pc::dots end) const {
    // The register table: every register in order of first use.
    std::array<int, 256> code;
    code.fill(-1);
    std::vector<uint8_t> table;
    for (const Event& e : events_) {
        if (code[e.reg] < 0 && table.size() < kMaxCodes) {
            code[e.reg] = int(table.size());
            table.push_back(e.reg);
        }
    }
    const uint8_t short_delay = uint8_t(table.size());
    const uint8_t long_delay = uint8_t(table.size() + 1);

    std::vector<uint8_t> pairs;
    uint32_t now = 0;
    auto delay = [&](uint32_t until) {
        uint32_t gap = until - now;
        while (gap >= kShortDelayMs) {
            const uint32_t units = std::min<uint32_t>(gap / kShortDelayMs, 256);
            pairs.push_back(long_delay);
            pairs.push_back(uint8_t(units - 1));
            gap -= units * kShortDelayMs;
        }
        if (gap > 0) {
            pairs.push_back(short_delay);
            pairs.push_back(uint8_t(gap - 1));
        }
        now = until;
    };
    for (const Event& e : events_) {
        if (code[e.reg] < 0) continue;  // past the table's room
        delay(e.ms);
        pairs.push_back(uint8_t(code[e.reg]));
        pairs.push_back(e.value);
    }
    const uint32_t length_ms = std::max(milliseconds(end), now);
    delay(length_ms);

    std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));
    put16(out, kVersionMajor);
    put16(out, kVersionMinor);
    put32(out, uint32_t(pairs.size() / 2));
    put32(out, length_ms);
    out.push_back(kHardwareOpl2);
    out.push_back(kFormatInterleaved);
    out.push_back(kUncompressed);
    out.push_back(short_delay);
    out.push_back(long_delay);
    out.push_back(uint8_t(table.size()));
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), pairs.begin(), pairs.end());
    return out;
}

bool DroWriter::save(const std::string& path, pc::dots end, std::string* error) const {
    const std::vector<uint8_t> data = bytes(end);
    try {
        StagedFile file(path);
        if (!file.append(data.data(), data.size())) {
            if (error) *error = std::strerror(errno);
            return false;
        }
        file.commit();
    } catch (const std::exception& e) {
        // StagedFile says "cannot write PATH: REASON"; the caller says the first part.
        const std::string message = e.what();
        const std::string prefix = "cannot write " + path + ": ";
        if (error) *error = message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
        return false;
    }
    return true;
}

}  // namespace host
