// The front ends' one shared fact about themselves.
#include "version.h"

namespace host {
// RETRACE_VERSION comes from project() in CMakeLists.txt.
extern const char kVersion[] = "retrace " RETRACE_VERSION;
}
