// SIGINT and SIGTERM as one request to stop; SIGPIPE ignored.
#include "host/stop_signal.h"

#include <csignal>

namespace host {

namespace {

volatile std::sig_atomic_t stop_flag = 0;

void on_stop_signal(int) { stop_flag = 1; }

}  // namespace

void install_stop_signals() {
    struct sigaction sa = {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // SA_RESETHAND: a second Ctrl-C kills the process as usual. SA_RESTART:
    // a write to ffmpeg's pipe in progress goes on.
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A dead ffmpeg shows up as a failed write, not as a killed retrace.
    std::signal(SIGPIPE, SIG_IGN);
}

bool stop_requested() { return stop_flag != 0; }

}  // namespace host
