// The headless front end: runs the intro as fast as the host allows and
// writes what it shows and plays (PNG frames, WAV, MP4).
#pragma once

#include "host/cli/cli.h"
#include "host/session/session.h"

namespace host {

using HeadlessResult = SessionResult;

HeadlessResult headless_run(const Options& options);
// The same, giving only the exit code.
int run_headless(const Options& options);

}  // namespace host
