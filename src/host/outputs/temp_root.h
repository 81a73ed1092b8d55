// Where a run keeps its temporary files (a recording's frames, sound and
// log, the frame drawn for a written page's first look): TMPDIR, else /tmp.
#pragma once

#include <cstdlib>
#include <string>

namespace host {

inline std::string temp_root() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace host
