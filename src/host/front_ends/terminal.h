// The terminal front end: the picture as 24-bit colour half-block characters
// (each character cell shows two pixels, one above the other), scaled to fit
// the terminal at 4:3, paced like the window; q or the space bar ends it.
#pragma once

#include "host/cli/cli.h"

namespace host {

int run_terminal(const Options& options);

}  // namespace host
