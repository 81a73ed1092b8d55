// What `retrace --version` prints.
#pragma once

namespace host {
extern const char kVersion[];
}
