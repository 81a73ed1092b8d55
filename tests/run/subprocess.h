// Runs the built `retrace` as a child process, as a user would.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

inline std::string retrace_binary() { return RETRACE_BINARY_DIR "/retrace"; }

struct ChildOptions {
    std::string cwd;                                        // "" = the test's own
    std::map<std::string, std::optional<std::string>> env;  // value, or nullopt to unset
    int timeout_seconds = 120;
    std::string stdout_path;   // "" = kept for ChildResult::out
    std::vector<int> closed;   // standard descriptors closed before exec
    bool on_terminal = false;  // stdin and stdout on a pseudo-terminal of 80 x 24, its controlling one
};

struct ChildResult {
    int exit_code = -1;  // -1 when killed by a signal
    int term_signal = 0;
    bool timed_out = false;
    std::string out, err;
    std::string terminal;  // what it wrote to its terminal (on_terminal)
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Child {
public:
    Child(const std::vector<std::string>& args, const ChildOptions& options = {}) : options_(options) {
        out_path_ = logs_ / "stdout";
        err_path_ = logs_ / "stderr";
        int job_pipe[2] = {-1, -1};
        if (options.on_terminal) {
            winsize ws{};
            ws.ws_col = 80;
            ws.ws_row = 24;
            if (pipe(job_pipe) != 0) return;
            pid_ = forkpty(&master_, nullptr, nullptr, &ws);
            if (pid_ == 0) run_as_shell(job_pipe[1]);  // returns in the job
        } else {
            pid_ = fork();
        }
        if (pid_ > 0 && options.on_terminal) {
            close(job_pipe[1]);
            if (read(job_pipe[0], &job_, sizeof job_) != sizeof job_) job_ = pid_;
            close(job_pipe[0]);
        }
        if (pid_ == 0) {
            if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
            const std::string out_path = options.stdout_path.empty() ? out_path_ : options.stdout_path;
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int in = open("/dev/null", O_RDONLY);
            if (!options.on_terminal) {
                dup2(in, 0);
                dup2(out, 1);
            }
            dup2(err, 2);
            for (int fd : {in, out, err}) close(fd);
            for (int fd : options.closed) close(fd);
            const rlimit no_core{0, 0};  // a signal that dumps core leaves no file
            setrlimit(RLIMIT_CORE, &no_core);
            for (const auto& [name, value] : options.env) {
                if (value) {
                    setenv(name.c_str(), value->c_str(), 1);
                } else {
                    unsetenv(name.c_str());
                }
            }
            const std::string binary = retrace_binary();
            std::vector<char*> argv{const_cast<char*>(binary.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        start_ = std::chrono::steady_clock::now();
        if (master_ >= 0) reader_ = std::thread([this] { read_terminal(); });
    }
    ~Child() {
        hang_up();
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The command's process (on a terminal: the job the shell started).
    pid_t pid() const { return job_ > 0 ? job_ : pid_; }
    void signal(int sig) { kill(pid(), sig); }

    // On a terminal: what the child wrote to it so far.
    std::string terminal() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return terminal_;
    }
    // Types on the terminal.
    void type(const std::string& keys) {
        if (master_ >= 0 && write(master_, keys.data(), keys.size()) < 0) {
        }
    }
    int terminal_fd() const { return master_; }
    // The terminal's modes as the child left them (or set them).
    termios terminal_modes() const {
        termios t{};
        if (master_ >= 0) tcgetattr(master_, &t);
        return t;
    }
    // The terminal goes away, as a closed window or a lost ssh session does.
    void hang_up() {
        if (master_ < 0) return;
        stop_reading_ = true;
        if (reader_.joinable()) reader_.join();
        close(master_);
        master_ = -1;
    }

    // Waits (up to the timeout) until `ready` holds or the child ends; true
    // if it holds.
    bool wait_until(const std::function<bool()>& ready) {
        while (std::chrono::steady_clock::now() - start_ < std::chrono::seconds(options_.timeout_seconds)) {
            if (ready()) return true;
            if (reaped_) return false;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                status_ = status;
                return ready();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    ChildResult finish() {
        ChildResult r;
        if (!reaped_) {
            const bool ended = wait_until([&] { return reaped_; });
            if (!ended) {
                r.timed_out = true;
                kill(pid_, SIGKILL);
                waitpid(pid_, &status_, 0);
                reaped_ = true;
            }
        }
        if (WIFEXITED(status_)) r.exit_code = WEXITSTATUS(status_);
        if (WIFSIGNALED(status_)) r.term_signal = WTERMSIG(status_);
        r.out = read_file(out_path_);
        r.err = read_file(err_path_);
        r.terminal = terminal();
        return r;
    }

private:
    // On the terminal the child is a shell with job control, as a user's
    // is: the command runs as its foreground job in a process group of its
    // own (so Ctrl-Z can stop it), a hang-up reaches it through the shell,
    // and the shell exits as the job did. Returns in the job.
    static void run_as_shell(int report_fd) {
        static pid_t job = 0;
        ::signal(SIGTTOU, SIG_IGN);
        job = fork();
        if (job == 0) {
            setpgid(0, 0);
            tcsetpgrp(STDIN_FILENO, getpid());
            ::signal(SIGTTOU, SIG_DFL);
            close(report_fd);
            return;
        }
        setpgid(job, job);
        tcsetpgrp(STDIN_FILENO, job);
        if (write(report_fd, &job, sizeof job) != sizeof job) _exit(125);
        close(report_fd);
        ::signal(SIGHUP, [](int) { kill(job, SIGHUP); });
        int status = 0;
        while (waitpid(job, &status, 0) < 0) {
            if (errno != EINTR) _exit(125);
        }
        if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
        const int sig = WTERMSIG(status);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        ::signal(sig, SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        kill(getpid(), sig);
        _exit(128 + sig);
    }

    void read_terminal() {
        while (!stop_reading_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buf[65536];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;  // EIO: the child's side has no process left
            const std::lock_guard<std::mutex> lock(mutex_);
            terminal_.append(buf, size_t(n));
        }
    }

    ChildOptions options_;
    TempDir logs_;
    std::string out_path_, err_path_;
    pid_t pid_ = -1;
    pid_t job_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::chrono::steady_clock::time_point start_;
    int master_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_reading_{false};
    std::mutex mutex_;
    std::string terminal_;
};

inline ChildResult run_retrace(const std::vector<std::string>& args, const ChildOptions& options = {}) {
    Child c(args, options);
    return c.finish();
}
