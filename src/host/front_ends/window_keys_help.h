// The window's own keys as --help lists them, for the command line, which
// must not need SDL's headers to say so (the keys themselves are in
// window_keys.h, the text beside them in window_keys.cpp).
#pragma once

namespace host {

// One line per key.
extern const char kHostKeysHelp[];

}  // namespace host
