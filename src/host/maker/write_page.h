// retrace --write-page FILE: the one-file page carrying a set's assets. The
// page is the one the build made (tools/dev web: build/web/index.html, or
// the file $RETRACE_PAGE names); the assets that differ from the built-in
// ones go into an element of their own, which the page hands to the
// program's door before each run (src/web/page.js).
#pragma once

#include <string>

#include "checker/asset_set.h"

namespace host {

// The page with `blobs` in it: `page` is the built page's text.
std::string page_with_assets(const std::string& page, const checker::Blobs& blobs, const checker::Blobs& built_in);

// Writes the file (under a temporary name until complete); reports on
// stderr and returns the exit code.
int write_page(const checker::Blobs& blobs, const std::string& path);

}  // namespace host
