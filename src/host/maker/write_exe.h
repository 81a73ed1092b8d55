// retrace --write-exe FILE: RETRACE.EXE carrying a set's assets
// (maker/exe_image.h).
#pragma once

#include <string>

#include "checker/asset_set.h"

namespace host {

// Writes the file (under a temporary name until complete); reports on
// stderr and returns the exit code.
int write_exe(const checker::Blobs& blobs, const std::string& path);

}  // namespace host
