// Checks made before a run writes anything: that every output path can be
// written and that the tools a run needs are there.
#pragma once

#include <string>

#include "host/cli/cli.h"

namespace host {

// "" when the run can go ahead; otherwise one line saying what is wrong.
std::string check_outputs(const Options& options);

}  // namespace host
