// Ctrl-C, SIGTERM and SIGHUP (a closed terminal, a lost ssh session) end a
// run the way a user would: by pressing the space bar, so the program goes
// through its own shutdown and every output file is closed properly. A
// second signal ends the process at once, after the last-resort cleanup
// (host/last_resort.h): no temporary is left, the encoders die, a WAV
// file keeps a header that matches its bytes.
#pragma once

namespace host {

void install_stop_signals();
bool stop_requested();

}  // namespace host
