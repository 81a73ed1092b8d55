// The whole command: preflight, then the front end the command line chose.
#pragma once

#include "host/cli/cli.h"

namespace host {

// Returns the exit code of the run, or kUsageExit when an output is unusable.
int run_command(const Options& options);

}  // namespace host
