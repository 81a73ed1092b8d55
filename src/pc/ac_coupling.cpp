// The card's coupling capacitor: a first-order high-pass on each channel.
#include "ac_coupling.h"

#include <algorithm>
#include <numbers>

#include "clock.h"

namespace pc {

namespace {

constexpr int kFractionBits = 16;
constexpr int kCoefficientBits = 28;

// y[n] = x[n] - x[n-1] + a * y[n-1]: an RC high-pass sampled at the card's
// rate, a = exp(-2 pi fc / fs), here 1 - 2 pi fc / fs (the two differ by
// 2e-7, under a thousandth of a hertz at the corner), worked out by the
// compiler so no maths library takes part.
constexpr int64_t kPole = int64_t((1.0 - 2.0 * std::numbers::pi * AcCoupling::kCornerHz / double(kOplSampleHz)) *
                                      double(int64_t(1) << kCoefficientBits) +
                                  0.5);

}  // namespace

void AcCoupling::apply(int16_t* samples, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < 2; ++c) {
            Channel& ch = channels_[c];
            int16_t& s = samples[2 * i + size_t(c)];
            const int32_t in = s;
            // |out| stays below 2^17 (16.16: 2^33), so the product stays below 2^61.
            ch.out = (int64_t(in - ch.last_in) << kFractionBits) + ((ch.out * kPole) >> kCoefficientBits);
            ch.last_in = in;
            const int64_t rounded = (ch.out + (int64_t(1) << (kFractionBits - 1))) >> kFractionBits;
            s = int16_t(std::clamp<int64_t>(rounded, INT16_MIN, INT16_MAX));
        }
    }
}

}  // namespace pc
