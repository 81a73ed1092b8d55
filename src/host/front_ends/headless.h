// The headless front end: runs the intro as fast as the host allows and
// writes what it shows and plays (PNG frames, WAV, MP4).
#pragma once

#include <cstdint>

#include "host/cli/cli.h"

namespace host {

struct HeadlessResult {
    int exit_code = 0;
    uint64_t frames = 0;        // frames scanned out
    uint64_t sound_frames = 0;  // stereo sample frames the card produced
};

HeadlessResult headless_run(const Options& options);
// The same, giving only the exit code.
int run_headless(const Options& options);

}  // namespace host
