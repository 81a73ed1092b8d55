// retrace --assets DIR: the asset set of a folder, checked, in place of the
// built-in files.
#pragma once

#include <string>
#include <vector>

#include "checker/asset_set.h"

namespace host {

// The built-in files as the build embedded them.
checker::Blobs built_in_blobs();

// Reads and checks the set in `dir` (files named as in assets/; a file
// not there is the built-in one) and prints every message on stderr.
// False when a message is an error or the folder cannot be read.
bool load_asset_dir(const std::string& dir, checker::AssetSet& set);

}  // namespace host
