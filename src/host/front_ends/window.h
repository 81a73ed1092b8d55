// The window front end: SDL2 picture, sound and keys, paced to 70.086 Hz.
#pragma once

#include "host/cli/cli.h"

namespace host {

int run_window(const Options& options);

}  // namespace host
