// Ctrl-C and SIGTERM end a run the way a user would: by pressing the space
// bar, so the program goes through its own shutdown and every output file is
// closed properly. A second signal ends the process at once.
#pragma once

namespace host {

void install_stop_signals();
bool stop_requested();

}  // namespace host
