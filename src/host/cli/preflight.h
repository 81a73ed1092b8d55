// Checks made before a run writes anything: that every output path can be
// written (each file's temporary is made, takes a byte and is removed, as the
// run will do; a file may go into the folder --png makes), that no two
// outputs name one file, that --record's extension names a container, that
// a --png folder holds no frames of an earlier run, that a --dro capture's
// clock holds --frames, that TMPDIR takes a recording's temporaries, and that
// the tools a run needs are there. A run refused here writes nothing.
#pragma once

#include <string>

#include "host/cli/cli.h"

namespace host {

// "" when the run can go ahead; otherwise one line saying what is wrong.
std::string check_outputs(const Options& options);

}  // namespace host
