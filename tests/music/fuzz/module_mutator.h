// Changes to an HSC module made field by field, for the kit's fuzzer: an
// instrument byte, an order-list entry, a pattern cell (note and effect), or
// the module's length cut at or near a boundary of its layout. Byte-level
// mutation alone rarely makes a valid effect command with a note on a
// channel that has a voice; these keep most inputs meaningful to the song.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit_fuzz {

constexpr size_t kInstrumentCount = 128;
constexpr size_t kInstrumentSize = 12;
constexpr size_t kOrderOffset = kInstrumentCount * kInstrumentSize;
constexpr size_t kOrderLength = 51;
constexpr size_t kPatternOffset = kOrderOffset + kOrderLength;
constexpr size_t kRows = 64;
constexpr size_t kChannels = 9;
constexpr size_t kRowBytes = kChannels * 2;
constexpr size_t kPatternBytes = kRows * kRowBytes;

// A small deterministic generator, so that a mutation is repeatable from its seed.
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t below(uint32_t n) { return n ? next() % n : 0; }
    template <size_t N>
    uint8_t pick(const uint8_t (&values)[N]) {
        return values[below(N)];
    }
};

// Values with a meaning in each field.
inline constexpr uint8_t kLevelBytes[] = {0x00, 0x3F, 0x40, 0x7F, 0x80, 0xBF, 0xC0, 0xFF};
inline constexpr uint8_t kOrderEntries[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0x81, 0xB0, 0xB1, 0xB2, 0xFE, 0xFF};
inline constexpr uint8_t kNotes[] = {0x00, 0x01, 0x0C, 0x30, 0x60, 0x61, 0x7F, 0x80, 0xFF};
inline constexpr uint8_t kCommandEffects[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFF};
inline constexpr uint8_t kCommands[] = {0x1, 0x2, 0x3, 0x6, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF};

inline size_t pattern_count(size_t size) {
    return size <= kPatternOffset ? 0 : (size - kPatternOffset + kPatternBytes - 1) / kPatternBytes;
}

inline void set_instrument_byte(std::vector<uint8_t>& m, Random& r) {
    const size_t at = r.below(kInstrumentCount) * kInstrumentSize + r.below(kInstrumentSize);
    if (at >= m.size()) return;
    const size_t field = at % kInstrumentSize;
    // Bytes 2 and 3 are total levels, whose bit 6 flips bit 7; byte 8 holds the connection bit.
    if ((field == 2 || field == 3) && r.below(2)) {
        m[at] = r.pick(kLevelBytes);
    } else if (field == 8 && r.below(2)) {
        m[at] ^= 0x01;
    } else {
        m[at] = uint8_t(r.next());
    }
}

inline void set_order_entry(std::vector<uint8_t>& m, Random& r) {
    const size_t at = kOrderOffset + r.below(kOrderLength);
    if (at >= m.size()) return;
    switch (r.below(3)) {
    case 0:
        m[at] = uint8_t(r.below(uint32_t(pattern_count(m.size()) + 2)));  // a pattern, or one past the last
        break;
    case 1:
        m[at] = uint8_t(0x80 + r.below(0x80));  // a jump, also to targets past the list
        break;
    default: m[at] = r.pick(kOrderEntries); break;
    }
}

inline uint8_t random_effect(Random& r) {
    if (r.below(3) == 0) return r.pick(kCommandEffects);
    return uint8_t(r.pick(kCommands) << 4 | r.below(16));
}

inline void set_cell(std::vector<uint8_t>& m, Random& r) {
    const size_t patterns = pattern_count(m.size());
    if (patterns == 0) return;
    const size_t at = kPatternOffset + r.below(uint32_t(patterns)) * kPatternBytes + r.below(kRows) * kRowBytes +
                      r.below(kChannels) * 2;
    if (at + 1 >= m.size()) return;
    switch (r.below(4)) {
    case 0:
        m[at] = uint8_t(0x80 | r.next());  // an instrument change: the effect byte names it
        m[at + 1] = uint8_t(r.next());
        break;
    case 1:
        m[at] = uint8_t(1 + r.below(96));
        m[at + 1] = random_effect(r);
        break;
    case 2: m[at + 1] = random_effect(r); break;
    default: m[at] = r.pick(kNotes); break;
    }
}

inline void resize(std::vector<uint8_t>& m, Random& r, size_t max_size) {
    size_t size;
    switch (r.below(3)) {
    case 0:
        size = kPatternOffset + r.below(6) * kPatternBytes;  // whole patterns
        break;
    case 1: {
        const size_t boundaries[] = {
            0, kInstrumentSize, kOrderOffset, kOrderOffset + 1, kPatternOffset, kPatternOffset + kRowBytes};
        size = boundaries[r.below(6)] + r.below(3);
        break;
    }
    default: size = r.below(uint32_t(max_size + 1)); break;
    }
    m.resize(std::min(size, max_size), 0);
}

// One to four field changes. Returns false when none applied (the caller
// then falls back to a byte-level mutation).
inline bool mutate_fields(std::vector<uint8_t>& m, Random& r, size_t max_size) {
    const size_t before = m.size();
    const std::vector<uint8_t> original = m;
    for (uint32_t n = 1 + r.below(4); n > 0; --n) {
        switch (r.below(8)) {
        case 0:
        case 1: set_instrument_byte(m, r); break;
        case 2:
        case 3: set_order_entry(m, r); break;
        case 7: resize(m, r, max_size); break;
        default: set_cell(m, r); break;
        }
    }
    return m.size() != before || m != original;
}

}  // namespace kit_fuzz
