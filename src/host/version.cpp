// The front ends' one shared fact about themselves.
#include "host/version.h"

namespace host {
extern const char kVersion[] = "retrace 1.0";
}
