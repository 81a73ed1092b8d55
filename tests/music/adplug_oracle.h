// AdPlug's HSC player as an independent oracle: the register writes it makes
// for a module, at load and at each tick.
#pragma once

#include <cstdint>
#include <vector>

namespace music_test {

struct Write {
    uint8_t reg, value;
    bool operator==(const Write&) const = default;
};
using Writes = std::vector<Write>;

struct OracleRun {
    Writes start;               // what loading the song writes
    std::vector<Writes> ticks;  // what each tick writes
};

// Plays `ticks` ticks of the module with AdPlug's player.
OracleRun adplug_play(const std::vector<uint8_t>& module, int ticks);

}  // namespace music_test
