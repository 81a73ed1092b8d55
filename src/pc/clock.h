// The emulated PC's one clock.
//
// Time is an integer count of VGA dot clocks (25.175 MHz). Every other rate of
// the machine is derived from it exactly: the n-th event of a device with rate
// r happens at dot floor(n * 25,175,000 / r) (or the ceiling, where an event
// must not come early), so nothing drifts however long a run is.
#pragma once

#include <cstdint>

namespace pc {

using dots = uint64_t;

constexpr uint64_t kDotClockHz = 25'175'000;

// Scan-out timing of the 400-line modes: 800 dots a line, 449 lines a frame
// (70.086 Hz). Vertical retrace occupies lines 412 and 413.
constexpr uint32_t kDotsPerLine = 800;
constexpr uint32_t kLinesPerFrame = 449;
constexpr dots kDotsPerFrame = dots(kDotsPerLine) * kLinesPerFrame;
constexpr uint32_t kActiveLines = 400;
constexpr uint32_t kActiveDotsPerLine = 640;
constexpr uint32_t kRetraceStartLine = 412;
constexpr uint32_t kRetraceEndLine = 414;  // first line after the retrace

// The 8253's input clock and the BIOS tick: 1,193,182 Hz / 65,536.
constexpr uint64_t kPitHz = 1'193'182;
constexpr uint64_t kPitCountsPerBiosTick = 65'536;

// The OPL2's sample rate: 14.31818 MHz / 288.
constexpr uint64_t kOplSampleHz = 49'716;

// Dot at which BIOS tick k (k >= 1) fires.
constexpr dots bios_tick_time(uint64_t k) {
    return dots((unsigned __int128)k * kPitCountsPerBiosTick * kDotClockHz / kPitHz);
}

// Dot at which OPL sample n is due (the first dot not before n / 49,716 s).
// In 64 bits while the product fits (the first 170 days), which is most of
// the cost of a poll otherwise.
constexpr dots opl_sample_time(uint64_t n) {
    if (n <= (~uint64_t(0) - kOplSampleHz) / kDotClockHz) return (n * kDotClockHz + kOplSampleHz - 1) / kOplSampleHz;
    return dots(((unsigned __int128)n * kDotClockHz + kOplSampleHz - 1) / kOplSampleHz);
}

// Samples due by dot t: 0 .. floor(t * 49,716 / clock), the ones with
// opl_sample_time(n) <= t.
constexpr uint64_t opl_samples_due(dots t) {
    if (t <= ~uint64_t(0) / kOplSampleHz) return t * kOplSampleHz / kDotClockHz + 1;
    return uint64_t((unsigned __int128)t * kOplSampleHz / kDotClockHz) + 1;
}

// Microseconds to dots, rounded up.
constexpr dots microseconds(uint64_t us) { return (us * kDotClockHz + 999'999) / 1'000'000; }

}  // namespace pc
