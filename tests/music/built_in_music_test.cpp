// The built-in module: its format, its source, and how it sounds when the kit
// plays it on the emulated card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "checker/module.h"
#include "kit_runner.h"
#include "module_builder.h"

namespace music_test {
namespace {

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

const std::vector<uint8_t>& built_in() {
    static const std::vector<uint8_t> m = read_file(std::string(RETRACE_SOURCE_DIR) + "/assets/music.hsc");
    return m;
}

TEST(BuiltInModule, KeepsTheFormatsRules) {
    const std::vector<uint8_t>& m = built_in();
    checker::Report report("assets/music.hsc");
    checker::check_module(m, report);
    for (const checker::Message& msg : report.messages()) ADD_FAILURE() << checker::format(msg);
    ASSERT_FALSE(report.has_errors());
    const size_t patterns = (m.size() - kPatternOffset) / kPatternBytes;
    EXPECT_LE(patterns, 25u);
    // Its run of pattern numbers ends with FFh.
    size_t end = 0;
    while (end < kOrderLength && m[kOrderOffset + end] < 0x80) ++end;
    ASSERT_LT(end, kOrderLength);
    EXPECT_EQ(m[kOrderOffset + end], 0xFF);
}

TEST(BuiltInModule, TheScoreRebuildsTheCommittedBytes) {
    const std::string out = std::string(RETRACE_BINARY_DIR) + "/music_rebuilt.hsc";
    const std::string command =
        "python3 " RETRACE_SOURCE_DIR "/tools/make_module.py " RETRACE_SOURCE_DIR "/assets/music_score.txt " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(out), built_in());
}

double dbfs(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-9) / 32768.0); }

struct Capture {
    std::vector<Writes> ticks;
    std::vector<size_t> sample_at_tick;  // stereo frames generated when each tick's writes were made
    std::vector<int16_t> left;
};

// The kit plays `n` ticks of the built-in module on the emulated card.
Capture play(int n) {
    Capture c;
    KitRun kit(true);
    kit.machine().on_audio = [&](const int16_t* s, size_t frames) {
        for (size_t i = 0; i < frames; ++i) c.left.push_back(s[2 * i]);
    };
    EXPECT_TRUE(kit.detect());
    kit.start();
    for (int t = 0; t < n; ++t) {
        c.ticks.push_back(kit.tick());
        c.sample_at_tick.push_back(c.left.size());
    }
    return c;
}

// Ticks in one pass of the song: the smallest period after which the kit's
// register writes repeat exactly.
int pass_length(const Capture& c) {
    const int n = int(c.ticks.size());
    for (int p = 64; p <= n / 2; ++p) {
        bool same = true;
        for (int t = 0; t + p < n && same; ++t) same = c.ticks[size_t(t)] == c.ticks[size_t(t + p)];
        if (same) return p;
    }
    return 0;
}

constexpr double kTickSeconds = 65536.0 / 1193182.0;
constexpr int kTicksToPlay = 2 * 25 * 128;  // two passes of the longest song possible

TEST(BuiltInModule, SoundsRightAndLoopsCleanly) {
    const Capture c = play(kTicksToPlay);
    const int pass = pass_length(c);
    ASSERT_GT(pass, 0) << "the writes never repeat";
    EXPECT_GE(pass * kTickSeconds, 90.0);
    // Measure the first pass and the loop into the second.
    // From the first row (detection went before it, silently) to 2 s into
    // the second pass.
    const size_t first = c.sample_at_tick[0];
    const size_t loop = c.sample_at_tick[size_t(pass)] - first;
    const std::vector<int16_t> s(c.left.begin() + long(first),
                                 c.left.begin() + long(std::min(c.left.size(), first + loop + 49716 * 2)));

    int peak = 0;
    double sum = 0;
    for (int16_t x : s) {
        peak = std::max(peak, std::abs(int(x)));
        sum += double(x) * x;
    }
    const double rms = std::sqrt(sum / double(s.size()));
    EXPECT_LT(dbfs(peak), -0.5) << "clipping";
    EXPECT_GT(dbfs(rms), -30.0) << "too quiet";
    EXPECT_LT(dbfs(rms), -14.0) << "too loud";
    // Never silent: every 50 ms window through the pass and the loop carries sound.
    constexpr size_t kWindow = 49716 / 20;
    for (size_t i = 0; i + kWindow <= s.size(); i += kWindow) {
        double w = 0;
        for (size_t j = i; j < i + kWindow; ++j) w += double(s[j]) * s[j];
        EXPECT_GT(dbfs(std::sqrt(w / kWindow)), -50.0) << "silence at " << double(i) / 49716 << " s";
    }
    // No DC: the card's output stage takes off what the chip gives for a
    // one-sided waveform (the sections with half-sine carriers sit about
    // +700 above zero at the chip). Each second of the pass averages near
    // zero; a second that begins such a section keeps part of the stage's
    // settling (about 750 x 32 ms).
    double whole = 0;
    for (size_t i = 0; i + 49716 <= s.size(); i += 49716) {
        double second = 0;
        for (size_t j = i; j < i + 49716; ++j) second += s[j];
        EXPECT_LT(std::abs(second / 49716), 40.0) << "DC offset in the second from " << double(i) / 49716 << " s";
        whole += second;
    }
    EXPECT_LT(std::abs(whole / double(s.size())), 5.0) << "DC offset over the pass";
    // No click at the loop: within 10 ms of it no step between samples is
    // larger than the song's own steps (99.9th percentile).
    std::vector<int> steps;
    for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    std::vector<int> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() * 999 / 1000), sorted.end());
    const int typical = sorted[sorted.size() * 999 / 1000];
    constexpr size_t kNear = 49716 / 100;
    const int at_loop = *std::max_element(steps.begin() + long(loop - kNear), steps.begin() + long(loop + kNear));
    EXPECT_LT(at_loop, typical);
    std::printf(
        "built-in song: pass %.1f s, peak %.2f dBFS, RMS %.2f dBFS, largest step at the loop %d "
        "(song's 99.9th percentile %d)\n",
        pass * kTickSeconds, dbfs(peak), dbfs(rms), at_loop, typical);

    // Every channel plays, and at the loop no sustained note hangs on: a
    // channel still keyed at the end of the pass has a percussive carrier
    // (EG bit clear, it dies away by itself) or is struck anew on the loop's
    // first row.
    static constexpr uint8_t kCarrierSlot[9] = {3, 4, 5, 11, 12, 13, 19, 20, 21};
    bool keyed[9] = {}, sustained[9] = {}, played[9] = {};
    for (int t = 0; t < pass; ++t) {
        for (const Write& w : c.ticks[size_t(t)]) {
            if (w.reg >= 0xB0 && w.reg <= 0xB8) {
                keyed[w.reg - 0xB0] = w.value & 0x20;
                played[w.reg - 0xB0] |= keyed[w.reg - 0xB0];
            }
            for (int ch = 0; ch < 9; ++ch)
                if (w.reg == 0x20 + kCarrierSlot[ch]) sustained[ch] = w.value & 0x20;
        }
    }
    for (int ch = 0; ch < 9; ++ch) {
        EXPECT_TRUE(played[ch]) << "channel " << ch << " never plays";
        if (!keyed[ch] || !sustained[ch]) continue;
        const Writes& first = c.ticks[size_t(pass)];
        const bool struck = std::any_of(first.begin(), first.end(),
                                        [&](const Write& w) { return w.reg == 0xB0 + ch && !(w.value & 0x20); });
        EXPECT_TRUE(struck) << "channel " << ch << " hangs across the loop";
    }
}

}  // namespace
}  // namespace music_test
