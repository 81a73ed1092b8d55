// Runs the built `retrace` as a child process, as a user would.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

inline std::string retrace_binary() { return RETRACE_BINARY_DIR "/retrace"; }

struct ChildOptions {
    std::string cwd;                                // "" = the test's own
    std::map<std::string, std::optional<std::string>> env;  // value, or nullopt to unset
    int timeout_seconds = 120;
};

struct ChildResult {
    int exit_code = -1;    // -1 when killed by a signal
    int term_signal = 0;
    bool timed_out = false;
    std::string out, err;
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
        pid_ = fork();
        if (pid_ == 0) {
            if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
            const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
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
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    void signal(int sig) { kill(pid_, sig); }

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
        return r;
    }

private:
    ChildOptions options_;
    TempDir logs_;
    std::string out_path_, err_path_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::chrono::steady_clock::time_point start_;
};

inline ChildResult run_retrace(const std::vector<std::string>& args, const ChildOptions& options = {}) {
    Child c(args, options);
    return c.finish();
}
