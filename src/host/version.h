// What `retrace --version` prints.
#pragma once

namespace host {
extern const char kVersion[];    // "retrace VERSION"
extern const char kCopyright[];  // "YEAR HOLDER"
}  // namespace host
