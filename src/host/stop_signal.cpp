// SIGINT and SIGTERM as one request to stop; SIGPIPE ignored.
#include "host/stop_signal.h"

#include <csignal>

#include "host/last_resort.h"

namespace host {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t stop_flag = 0;

void on_stop_signal(int sig) {
    if (stop_flag) {
        last_resort::run_all();
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    stop_flag = 1;
}

}  // namespace

void install_stop_signals() {
    struct sigaction sa = {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // Each stop signal waits while the handler runs for another, so the
    // cleanup runs once. SA_RESTART: a write in progress goes on.
    for (int sig : kStopSignals) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;
    for (int sig : kStopSignals) sigaction(sig, &sa, nullptr);
    // A dead ffmpeg shows up as a failed write, not as a killed retrace.
    std::signal(SIGPIPE, SIG_IGN);
}

bool stop_requested() { return stop_flag != 0; }

}  // namespace host
