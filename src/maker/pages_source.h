// The source of the built-in pages (pages_source.txt of the assets the build
// took), which the page's maker offers for editing.
#pragma once

namespace maker {

const char* built_in_pages_source();

}  // namespace maker
