// The card's sound chip as its emulator makes it: register writes at their
// samples in, 49,716 Hz stereo out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pc {

class OplChip {
public:
    // Register `reg` becomes `value` from sample `sample` on.
    struct Write {
        uint64_t sample;
        uint8_t reg;
        uint8_t value;
    };

    virtual ~OplChip() = default;
    // Makes samples first .. first + frames - 1 (interleaved stereo) into
    // `out`, the `count` writes (in order, each at a sample from `first` to
    // `first + frames`) taking effect at theirs. Calls follow on from one
    // another: `first` is where the last one ended.
    virtual void make(const Write* writes, size_t count, uint64_t first, size_t frames, int16_t* out) = 0;
};

// The card's chip, reset. With `threads` above 1 the emulator may spread one
// block's work over that many threads (the calling one among them); the
// samples are the same. Throws std::bad_alloc when there is no memory.
std::unique_ptr<OplChip> make_opl_chip(unsigned threads = 1);

}  // namespace pc
