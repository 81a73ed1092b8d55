// The front ends' one shared fact about themselves.
#include "version.h"

namespace host {
// RETRACE_VERSION and RETRACE_COPYRIGHT come from CMakeLists.txt.
extern const char kVersion[] = "retrace " RETRACE_VERSION;
extern const char kCopyright[] = RETRACE_COPYRIGHT;
}  // namespace host
