// One ffmpeg process: started in a group of its own, fed without blocking,
// watched for progress and stopped when it shows none for too long.
#include "host/outputs/ffmpeg_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "host/session/last_resort.h"

namespace host {

namespace {

using steady = std::chrono::steady_clock;
// Serves as the poll timeout in pump() and the sleep in wait(), so it bounds how late either
// notices a change.
constexpr int kPollMs = 50;
constexpr double kLongestSilenceSeconds = 86'400;

// "10 s", "0.5 s".
std::string seconds_text(std::chrono::milliseconds t) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", double(t.count()) / 1000);
    return text;
}

// Makes `fd` the child's descriptor `target`, open across exec. dup2 onto
// itself would keep a close-on-exec flag: then the flag is cleared instead.
bool put_on(int fd, int target) {
    if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(const char* ffmpeg, char* const* argv, int input_fd, int log_fd, int second_fd,
                             pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // retrace died before the line above
    ::setpgid(0, 0);
    // retrace keeps descriptors 0-2 open (host/standard_streams.h), so none
    // of these is below 3 and no dup2 below overwrites another's source. The
    // second input is first moved out of the way of descriptor 3.
    const int second = second_fd >= 0 ? ::fcntl(second_fd, F_DUPFD_CLOEXEC, 10) : -1;
    if (second_fd >= 0 && second < 0) ::_exit(127);
    const int in = input_fd >= 0 ? input_fd : ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || !put_on(in, STDIN_FILENO) || !put_on(out, STDOUT_FILENO) || !put_on(log_fd, STDERR_FILENO))
        ::_exit(127);
    if (second >= 0 && !put_on(second, FfmpegProcess::kSecondInputFd)) ::_exit(127);
    // The encoder gets its three standard descriptors (and its second input)
    // and nothing else of ours.
    const int first_closed = second >= 0 ? FfmpegProcess::kSecondInputFd + 1 : 3;
    // Where close_range fails, as on a kernel without it, the loop closes descriptors one by one,
    // but only up to 1023.
    if (::close_range(unsigned(first_closed), ~0U, 0) != 0)
        for (int fd = first_closed; fd < 1024; ++fd) ::close(fd);
    // retrace ignores SIGPIPE and catches the stop signals; ffmpeg gets the defaults.
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
    // A blocked signal stays blocked across exec, so the mask is emptied as well as the handlers
    // reset.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(ffmpeg, argv);
    ::_exit(127);
}

}  // namespace

std::chrono::milliseconds encoder_silence_limit() {
    const char* text = std::getenv("RETRACE_ENCODER_TIMEOUT");
    if (!text) return kEncoderSilence;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text, &end);
    // Rejects text with no number, trailing characters such as "10s", and values out of range. The
    // range test is negated as a whole so that "nan", for which both comparisons are false, is
    // refused too.
    if (end == text || *end || errno || !(seconds >= 0.001 && seconds <= kLongestSilenceSeconds))
        throw std::runtime_error(std::string("RETRACE_ENCODER_TIMEOUT is \"") + text +
                                 "\": give the seconds an encoder may go without progress (0.001 to 86400)");
    // The lower limit of 0.001 gives 1 ms, so an accepted value never rounds to zero; "0.5" gives
    // 500 ms.
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

std::string find_ffmpeg() {
    const char* path = std::getenv("PATH");
    if (!path) return "";
    const std::string dirs = path;
    size_t start = 0;
    // For "/usr/bin:/bin" (13 characters) the first round takes 0 to 8 and the second 9 to 13;
    // start then becomes 14 and the loop ends. Empty entries are skipped, not read as the current
    // folder.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/ffmpeg";
            struct stat st;
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return "";
}

// The explicit protocol keeps ffmpeg from reading a colon in the name as a protocol prefix, or a
// leading dash as an option.
std::string ffmpeg_file(const std::string& path) { return "file:" + path; }

void Backlog::add(std::vector<uint8_t> bytes) {
    waiting_ += bytes.size();
    // An empty chunk must not be queued: writing zero bytes returns 0, which send_what_fits()
    // treats as the reader having gone.
    if (!bytes.empty()) chunks_.push_back(std::move(bytes));
}

// Writes until the pipe is full or the queue is empty, and tells whether anything was taken, which
// pump() counts as progress. The descriptor has to be non-blocking, or a full pipe would hang
// here, out of reach of the silence limit.
bool Backlog::send_what_fits() {
    bool took = false;
    while (!chunks_.empty()) {
        const std::vector<uint8_t>& chunk = chunks_.front();
        const ssize_t n = ::write(fd, chunk.data() + front_sent_, chunk.size() - front_sent_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        if (n <= 0) throw std::runtime_error(std::string("it stopped reading (") + std::strerror(errno) + ")");
        took = true;
        // A write may take part of a chunk: if 60 of 100 bytes go, front_sent_ is 60 and the next
        // write starts there with the remaining 40. It returns to 0 only when the chunk is
        // dropped.
        front_sent_ += size_t(n);
        waiting_ -= size_t(n);
        if (front_sent_ == chunk.size()) {
            chunks_.pop_front();
            front_sent_ = 0;
        }
    }
    return took;
}

FfmpegProcess::FfmpegProcess(const std::string& ffmpeg, const std::vector<std::string>& args, int input_fd,
                             const std::string& log_path, const std::string& progress_path, int second_input_fd)
    : progress_path_(progress_path) {
    std::vector<std::string> all = {
        ffmpeg,          "-hide_banner", "-nostdin", "-loglevel", "warning", "-progress", ffmpeg_file(progress_path),
        "-stats_period", "0.5"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, which must not change from here to the fork. Building
    // it now also spares the child any allocation, which is not async-signal-safe.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log_fd < 0) throw std::runtime_error("cannot write " + log_path + ": " + std::strerror(errno));
    // Taken before the fork, so the child can compare it with getppid() and notice that its parent
    // has already died.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) exec_child(ffmpeg.c_str(), argv.data(), input_fd, log_fd, second_input_fd, parent);
    // Saved at once, since the close below may overwrite errno before the message is made.
    const int fork_errno = errno;
    ::close(log_fd);
    if (pid_ < 0) throw std::runtime_error("cannot start " + ffmpeg + ": " + std::strerror(fork_errno));
    ::setpgid(pid_, pid_);  // also here, so no signal to our group reaches it before exec
    kill_slot_ = last_resort::kill_process(pid_);
}

FfmpegProcess::~FfmpegProcess() { kill_now(); }

// Kills the process and waits for it, so no zombie remains. Setting pid_ to -1 lets the destructor
// call this again after an earlier stop without signalling a process that has since been given the
// same number.
void FfmpegProcess::kill_now() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
    last_resort::release(kill_slot_);
    kill_slot_ = -1;
}

// Takes a change in the size of ffmpeg's progress file as a sign of life; a file that is not there
// counts as size -1. Each call stores the size it saw, so one change is reported once.
bool FfmpegProcess::progressed() {
    struct stat st;
    const long long size = ::stat(progress_path_.c_str(), &st) == 0 ? (long long)st.st_size : -1;
    if (size == last_progress_size_) return false;
    last_progress_size_ = size;
    return true;
}

// Feeds the inputs until enough() says so. The silence clock restarts when an input takes bytes or
// the progress file changes, so an encoder busy with data it already holds is not stopped for
// reading nothing.
void FfmpegProcess::pump(const std::vector<Backlog*>& inputs, const std::function<bool()>& enough) {
    auto quiet_since = steady::now();
    while (!enough()) {
        std::vector<pollfd> p;
        // poll ignores a negative descriptor, so an empty backlog does not wake it at once just
        // because its pipe has room. The entry is still pushed to keep p[i] and inputs[i] in step.
        for (Backlog* in : inputs) p.push_back({in->empty() ? -1 : in->fd, POLLOUT, 0});
        const int ready = ::poll(p.data(), p.size(), kPollMs);
        if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        // After a timeout or an interrupted poll, ready is not positive and revents is left
        // unread.
        for (size_t i = 0; ready > 0 && i < inputs.size(); ++i)
            if (p[i].revents && inputs[i]->send_what_fits()) quiet_since = steady::now();
        if (progressed()) quiet_since = steady::now();
        if (steady::now() - quiet_since > silence_) {
            kill_now();
            throw std::runtime_error("it took nothing for " + seconds_text(silence_) + " and was stopped");
        }
    }
}

// Waits for the process to end and returns "" for exit status 0, otherwise the reason in words.
// The inputs should be closed first if ffmpeg reads them to their end, as nothing is fed here.
std::string FfmpegProcess::wait() {
    if (pid_ <= 0) return "it was stopped";
    auto quiet_since = steady::now();
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the process runs, which leaves room to check its progress
        // between looks.
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // The process is reaped now, so its number may be reused; clearing pid_ keeps
            // kill_now() from signalling it.
            pid_ = -1;
            last_resort::release(kill_slot_);
            kill_slot_ = -1;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
            if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
            return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
        }
        if (r < 0 && errno != EINTR) return std::string("waitpid: ") + std::strerror(errno);
        if (progressed()) quiet_since = steady::now();
        if (steady::now() - quiet_since > silence_) {
            kill_now();
            return "no progress for " + seconds_text(silence_) + "; it was stopped";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

}  // namespace host
