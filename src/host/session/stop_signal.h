// Ctrl-C, SIGTERM and SIGHUP (a closed terminal, a lost ssh session) end a
// run the way a user would: by pressing the space bar, so the program goes
// through its own shutdown and every output file is closed properly. A
// second signal ends the process at once, after the last-resort cleanup
// (host/session/last_resort.h): no temporary is left, the encoders die, a WAV
// file keeps a header that matches its bytes, the terminal is given back.
// Every other signal that would end the process (SIGQUIT, SIGABRT, SIGUSR1,
// a crash) runs the same cleanup first.
#pragma once

#include <csignal>

namespace host {

void install_stop_signals();
bool stop_requested();
// The signal that asked for the stop (0 while none has).
int stop_signal();

// Job control for a front end that takes the terminal over: on Ctrl-Z
// (SIGTSTP) `give_back(context)` runs in the handler (async-signal-safe
// calls only) before the process stops; after `fg` (SIGCONT)
// take_continued() is true once, so the front end takes the terminal again.
void install_job_control(void (*give_back)(const void* context), const void* context);
void remove_job_control();
bool take_continued();

}  // namespace host
