// retrace --write-page FILE: the one-file page carrying a set's assets. The
// page is the one the build made (tools/dev web: build/web/index.html beside
// build/retrace; installed, share/retrace/templates/retrace.html; or the file
// $RETRACE_PAGE names); the assets that differ from the built-in ones go
// into an element of their own, which the page hands to the program's door
// before each run (src/web/page.js); the still frame of its first look is
// drawn again with them by a headless run of this retrace (as the build
// draws its own page's, src/web/CMakeLists.txt).
#pragma once

#include <string>

#include "checker/asset_set.h"

namespace host {

// The page with `blobs` in it: `page` is the built page's text. A set's
// pages' source, when given, goes with them, for the page's maker to edit.
std::string page_with_assets(const std::string& page, const checker::Blobs& blobs, const checker::Blobs& built_in,
                             const std::string& pages_source = "");

// The page with its first look (the still frame behind the prompt) drawn
// again from a set's assets: `frame_png` is that frame as a PNG file.
std::string page_with_poster(const std::string& page, const std::string& frame_png);

// Where an install keeps the page, as a path from the installed retrace's
// folder (../share/retrace/templates/retrace.html under one prefix).
const char* installed_page();

// Writes the file (under a temporary name until complete), and beside it
// the files its footer links by a plain name (the emulator's source and
// notice) from beside the page it started from; reports on
// stderr and returns the exit code. `assets_dir` is where `blobs` came from
// ("" for the built-in ones), for drawing the first look.
int write_page(const checker::Blobs& blobs, const std::string& assets_dir, const std::string& path);

}  // namespace host
