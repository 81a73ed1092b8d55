// The files a command line asks for (--png, --wav, --record, --dro), as the
// outputs of a session.
#pragma once

#include "host/outputs/output.h"

namespace host {

// Opens them in that order; throws std::runtime_error when one cannot be.
Outputs file_outputs(const Options& options);

}  // namespace host
