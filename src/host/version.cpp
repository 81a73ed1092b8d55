// The front ends' one shared fact about themselves.
#include "version.h"

namespace host {
extern const char kVersion[] = "retrace 1.0";
}
