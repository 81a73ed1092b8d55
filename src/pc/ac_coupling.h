// The card's analogue output stage: the amplifier reaches the jack through a
// coupling capacitor, so the line output carries no DC. The chip's own output
// does: a carrier with a half-sine (or other one-sided) waveform sits well
// above zero for as long as it sounds. This is that capacitor against the
// load: a first-order high-pass, corner at a few hertz, below anything the
// music plays.
//
// Fixed-point throughout, so every run and every build gives the same
// samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

class AcCoupling {
public:
    // The corner frequency, in Hz.
    static constexpr double kCornerHz = 5.0;

    // Filters `frames` interleaved stereo samples in place.
    void apply(int16_t* samples, size_t frames);

private:
    struct Channel {
        int32_t last_in = 0;
        int64_t out = 0;  // the last output, 16 fraction bits
    };
    Channel channels_[2];
};

}  // namespace pc
