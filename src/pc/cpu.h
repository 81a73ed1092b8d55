// What the emulated CPU shows its interrupt handlers: the general and
// segment registers an INT passes in and out, the carry flag, and real-mode
// far addresses (segment:offset, 16 bits each).
#pragma once

#include <cstdint>

namespace pc {

struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
    bool carry = false;

    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
    void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00u) | v); }
};

struct FarPtr {
    uint16_t offset = 0;
    uint16_t segment = 0;
};

}  // namespace pc
