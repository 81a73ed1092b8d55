// SIGINT, SIGTERM and SIGHUP as one request to stop; SIGPIPE ignored; the
// cleanup before any other signal ends the process; Ctrl-Z and fg.
#include "host/session/stop_signal.h"

#include <csignal>

#include "host/session/last_resort.h"

namespace host {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Signals whose default ends the process (with a core dump or without).
constexpr int kFatalSignals[] = {SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

volatile std::sig_atomic_t stop_flag = 0;
volatile std::sig_atomic_t continued_flag = 0;
void (*volatile give_back_action)(const void*) = nullptr;
const void* volatile give_back_context = nullptr;

void on_stop_signal(int sig) {
    // A hang-up may come twice (from the shell, and from the terminal as
    // its session ends): only another kind of signal is a second request.
    if (stop_flag && !(sig == SIGHUP && stop_flag == SIGHUP)) {
        last_resort::run_all();
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    if (!stop_flag) stop_flag = sig;
}

// Installed with SA_RESETHAND: the raise ends the process as the signal's
// default would, once the handler returns (a crash faults again at once).
void on_fatal_signal(int sig) {
    last_resort::run_all();
    std::raise(sig);
}

void on_terminal_stop(int) {
    if (auto action = give_back_action) action(give_back_context);
    // Stop as the default would, then carry on here after SIGCONT.
    std::signal(SIGTSTP, SIG_DFL);
    std::raise(SIGTSTP);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    struct sigaction sa = {};
    sa.sa_handler = on_terminal_stop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &sa, nullptr);
}

// Also after SIGSTOP, which no handler sees: whoever ran meanwhile (the
// shell) may have changed the terminal.
void on_continue(int) { continued_flag = 1; }

void handle(int sig, void (*handler)(int), int flags) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // Each stop signal waits while the handler runs for another, so the
    // cleanup runs once.
    for (int s : kStopSignals) sigaddset(&sa.sa_mask, s);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_stop_signals() {
    // SA_RESTART: a write in progress goes on.
    for (int sig : kStopSignals) handle(sig, on_stop_signal, SA_RESTART);
    for (int sig : kFatalSignals) handle(sig, on_fatal_signal, SA_RESTART | SA_RESETHAND);
    // A dead ffmpeg shows up as a failed write, not as a killed retrace.
    std::signal(SIGPIPE, SIG_IGN);
}

bool stop_requested() { return stop_flag != 0; }
int stop_signal() { return stop_flag; }

void install_job_control(void (*give_back)(const void*), const void* context) {
    give_back_context = context;
    give_back_action = give_back;
    handle(SIGTSTP, on_terminal_stop, SA_RESTART);
    handle(SIGCONT, on_continue, SA_RESTART);
}

void remove_job_control() {
    std::signal(SIGTSTP, SIG_DFL);
    std::signal(SIGCONT, SIG_DFL);
    give_back_action = nullptr;
    give_back_context = nullptr;
}

bool take_continued() {
    if (!continued_flag) return false;
    continued_flag = 0;
    return true;
}

}  // namespace host
