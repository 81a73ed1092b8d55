// The built-in music as a run gives it to a listener: every note released
// where the music means it, and the first pass at the level it is mastered
// to, measured as a broadcast meter measures it (ITU-R BS.1770 through
// ffmpeg's ebur128 filter).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "subprocess.h"

namespace {

// A key-on of one channel, from the write that set the key bit of its
// B0h-B8h register until the write that cleared it (or the capture's end).
struct HeldNote {
    int channel = 0;
    uint32_t from_ms = 0, to_ms = 0;
    uint32_t length() const { return to_ms - from_ms; }
};

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// The key-ons of a DOSBox Raw OPL 2.0 capture: a header, the table of
// registers used, then (code, value) pairs, where two codes are delays of
// value + 1 and (value + 1) x 256 milliseconds.
std::vector<HeldNote> held_notes(const std::string& dro) {
    std::vector<HeldNote> notes;
    if (dro.size() < 26 || dro.compare(0, 8, "DBRAWOPL") != 0) return notes;
    const uint32_t pairs = le32(dro, 12), length_ms = le32(dro, 16);
    const uint8_t short_delay = uint8_t(dro[23]), long_delay = uint8_t(dro[24]), codes = uint8_t(dro[25]);
    const size_t table = 26, first_pair = table + codes;
    if (dro.size() < first_pair + 2 * size_t(pairs)) return notes;
    uint32_t now = 0;
    int64_t keyed_since[9];
    for (int64_t& k : keyed_since) k = -1;
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint8_t code = uint8_t(dro[first_pair + 2 * i]), value = uint8_t(dro[first_pair + 2 * i + 1]);
        if (code == short_delay) {
            now += value + 1u;
        } else if (code == long_delay) {
            now += (value + 1u) * 256u;
        } else if (code < codes) {
            const uint8_t reg = uint8_t(dro[table + code]);
            if (reg < 0xB0 || reg > 0xB8) continue;
            const int ch = reg - 0xB0;
            if ((value & 0x20) && keyed_since[ch] < 0) keyed_since[ch] = now;
            if (!(value & 0x20) && keyed_since[ch] >= 0) {
                notes.push_back({ch, uint32_t(keyed_since[ch]), now});
                keyed_since[ch] = -1;
            }
        }
    }
    for (int ch = 0; ch < 9; ++ch)
        if (keyed_since[ch] >= 0) notes.push_back({ch, uint32_t(keyed_since[ch]), std::max(now, length_ms)});
    return notes;
}

TEST(BuiltInMusicInARun, NoNoteIsHeldLongerThanTenSeconds) {
    // 9,000 frames: 128 s, the whole song, its loop and the start of its
    // second pass (a note left on at the end of the song would hang there).
    TempDir dir;
    ASSERT_EQ(run_retrace({"--frames", "9000", "--dro", dir / "music.dro"}).exit_code, 0);
    const std::vector<HeldNote> notes = held_notes(read_file(dir / "music.dro"));
    int per_channel[9] = {};
    HeldNote longest;
    for (const HeldNote& n : notes) {
        ++per_channel[n.channel];
        if (n.length() > longest.length()) longest = n;
        EXPECT_LE(n.length(), 10'000u) << "channel " << n.channel << " holds one note from " << n.from_ms / 1000.0
                                       << " s for " << n.length() / 1000.0 << " s";
    }
    // The capture is read right: every channel plays the song's notes.
    for (int ch = 0; ch < 9; ++ch) EXPECT_GE(per_channel[ch], 20) << "channel " << ch;
    std::printf("longest note: channel %d, %.2f s from %.2f s\n", longest.channel, longest.length() / 1000.0,
                longest.from_ms / 1000.0);
}

// ffmpeg's ebur128 summary: "I: -16.0 LUFS" and, with peak=true, the true
// peak as "Peak: -2.3 dBFS". NaN when a figure is missing.
double summary_figure(const std::string& log, const std::string& label) {
    const size_t summary = log.rfind("Summary:");
    if (summary == std::string::npos) return NAN;
    const size_t at = log.find(label, summary);
    if (at == std::string::npos) return NAN;
    return std::strtod(log.c_str() + at + label.size(), nullptr);
}

TEST(BuiltInMusicInARun, FirstPassIsMasteredToMinus16LufsWithATruePeakBelowMinus1) {
    TempDir dir;
    // 7,400 frames hold the whole first pass (105.5 s after 17 frames of
    // detection).
    ASSERT_EQ(run_retrace({"--frames", "7400", "--wav", dir / "music.wav"}).exit_code, 0);
    const std::string command =
        "ffmpeg -hide_banner -nostats -t 105 -i '" + dir / "music.wav" + "' -af ebur128=peak=true -f null - 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string log;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) log.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0) << log;
    const double integrated = summary_figure(log, "I:"), true_peak = summary_figure(log, "Peak:");
    ASSERT_FALSE(std::isnan(integrated) || std::isnan(true_peak)) << log;
    EXPECT_NEAR(integrated, -16.0, 1.0) << "integrated loudness, LUFS";
    EXPECT_LE(true_peak, -1.0) << "true peak, dBTP";
    std::printf("first pass: %.1f LUFS integrated, true peak %.1f dBTP\n", integrated, true_peak);
}

}  // namespace
