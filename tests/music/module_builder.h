// Small HSC modules made in a test: 128 instruments, the order list, and as
// many patterns as asked for, with single cells set by hand.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace music_test {

constexpr size_t kInstrumentBytes = 128 * 12;
constexpr size_t kOrderOffset = kInstrumentBytes;
constexpr size_t kOrderLength = 51;
constexpr size_t kPatternOffset = kOrderOffset + kOrderLength;
constexpr size_t kPatternBytes = 64 * 9 * 2;

// Byte 11 of an instrument: the fine tune in the high nibble.
using Instrument = std::array<uint8_t, 12>;

// A plain two-operator voice; `tune` is the fine-tune nibble.
inline Instrument voice(uint8_t level_carrier, uint8_t level_modulator, uint8_t connection, uint8_t tune = 0) {
    return {0x01,       0x02, level_carrier, level_modulator,   0xF2, 0xF3, 0x54, 0x65,
            connection, 0x00, 0x01,          uint8_t(tune << 4)};
}

struct Module {
    std::vector<uint8_t> bytes;

    explicit Module(size_t patterns) : bytes(kPatternOffset + kPatternBytes * patterns, 0) {
        for (size_t i = 0; i < 128; ++i)
            set_instrument(i, voice(uint8_t(0x10 + i % 32), uint8_t(0x08 + i % 16), uint8_t(i % 2 ? 0x0E : 0x0B),
                                    uint8_t(i % 16)));
        for (size_t p = 0; p < kOrderLength; ++p) bytes[kOrderOffset + p] = 0xFF;
    }
    void set_instrument(size_t n, const Instrument& in) {
        for (size_t i = 0; i < 12; ++i) bytes[n * 12 + i] = in[i];
    }
    void set_orders(const std::vector<uint8_t>& orders) {
        for (size_t p = 0; p < orders.size(); ++p) bytes[kOrderOffset + p] = orders[p];
    }
    void cell(size_t pattern, size_t row, size_t channel, uint8_t note, uint8_t effect) {
        const size_t at = kPatternOffset + pattern * kPatternBytes + row * 18 + channel * 2;
        bytes[at] = note;
        bytes[at + 1] = effect;
    }
};

}  // namespace music_test
