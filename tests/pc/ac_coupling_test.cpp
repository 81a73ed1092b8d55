// The card's output stage: DC goes, the music's frequencies stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "pc/ac_coupling.h"
#include "pc/clock.h"

namespace {

constexpr size_t kRate = pc::kOplSampleHz;

std::vector<int16_t> signal_samples(double seconds, double (*signal)(double t)) {
    std::vector<int16_t> s(2 * size_t(seconds * kRate));
    for (size_t i = 0; i < s.size() / 2; ++i) s[2 * i] = s[2 * i + 1] = int16_t(std::lround(signal(double(i) / kRate)));
    return s;
}

// `seconds` of a signal on both channels, through a fresh stage, in uneven
// pieces as the card generates them.
std::vector<int16_t> filtered(double seconds, double (*signal)(double t)) {
    std::vector<int16_t> s = signal_samples(seconds, signal);
    pc::AcCoupling stage;
    for (size_t done = 0, piece = 1; done < s.size() / 2; done += piece, piece = piece * 3 % 997 + 1)
        stage.apply(s.data() + 2 * done, std::min(piece, s.size() / 2 - done));
    return s;
}

int peak_after(const std::vector<int16_t>& s, double seconds) {
    int peak = 0;
    for (size_t i = 2 * size_t(seconds * kRate); i < s.size(); ++i) peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}

TEST(AcCoupling, TakesOffDcAndKeepsTheMusic) {
    // A constant level: passed at once, gone within half a second (16 time
    // constants of 32 ms).
    const std::vector<int16_t> dc = filtered(1.0, [](double) { return 10000.0; });
    EXPECT_EQ(dc[0], 10000);
    EXPECT_EQ(dc[1], 10000);
    EXPECT_LE(peak_after(dc, 0.5), 1);
    // A bass note and a mid one keep their level (-0.04 dB at 50 Hz).
    const std::vector<int16_t> bass =
        filtered(1.0, [](double t) { return 10000.0 * std::sin(2 * std::numbers::pi * 50 * t); });
    EXPECT_NEAR(peak_after(bass, 0.5), 9950, 40);
    const std::vector<int16_t> mid =
        filtered(1.0, [](double t) { return 10000.0 * std::sin(2 * std::numbers::pi * 1000 * t); });
    EXPECT_NEAR(peak_after(mid, 0.5), 10000, 5);
    // A full-scale square wave: the overshoot at each edge is held at the
    // 16-bit limits, never wrapped to the other sign.
    const std::vector<int16_t> square =
        filtered(1.0, [](double t) { return std::fmod(t * 10, 1.0) < 0.5 ? 32767.0 : -32768.0; });
    // Between edges the level sinks towards zero (to about 6,800 before the
    // first falling edge); each edge takes it 65,535 the other way, past the
    // limit.
    const auto falling = std::find_if(square.begin(), square.end(), [](int16_t v) { return v < 0; });
    ASSERT_NE(falling, square.end());
    EXPECT_GT(*(falling - 2), 6000);
    EXPECT_EQ(*falling, INT16_MIN);
    const auto rising = std::find_if(falling, square.end(), [](int16_t v) { return v > 0; });
    ASSERT_NE(rising, square.end());
    EXPECT_EQ(*rising, INT16_MAX);
}

TEST(AcCoupling, HowTheSoundIsCutIntoPiecesChangesNoSample) {
    auto signal = [](double t) { return 6000.0 + 8000.0 * std::sin(2 * std::numbers::pi * 220 * t); };
    std::vector<int16_t> whole = signal_samples(0.5, signal);
    pc::AcCoupling stage;
    stage.apply(whole.data(), whole.size() / 2);
    EXPECT_EQ(filtered(0.5, signal), whole);
}

}  // namespace
