// One ffmpeg process of a recording.
//
// It runs in its own process group, so a Ctrl-C at the terminal reaches only
// retrace, which ends the run and then finishes the file; it dies with
// retrace (PR_SET_PDEATHSIG), so a killed retrace leaves no encoder behind.
// Its messages go to a log file, not to the terminal. It reports progress to
// a file twice a second; a process that shows no progress (takes no input,
// reports nothing) for its silence limit is taken as hung and killed, so
// retrace never waits on it without bound.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace host {

constexpr std::chrono::milliseconds kEncoderSilence{10'000};

// How long an encoder may go without progress before it is taken as hung:
// kEncoderSilence, or RETRACE_ENCODER_TIMEOUT seconds when that is set (an
// encoder slower than that on a slow machine; a test that needs no 10 s
// wait). Throws std::runtime_error for a value that is not a number of
// seconds from 0.001 to 86,400.
std::chrono::milliseconds encoder_silence_limit();

// ffmpeg's path found through PATH, or "" when it is not installed.
std::string find_ffmpeg();

// A path given to ffmpeg as a plain file whatever its name holds (a colon
// would name a protocol: "pipe:1", "tcp:x.mp4"; a leading dash an option).
std::string ffmpeg_file(const std::string& path);

// Bytes on their way into one of the process's pipes (whose write end does
// not block), sent as it takes them.
class Backlog {
public:
    int fd = -1;
    void add(std::vector<uint8_t> bytes);
    size_t waiting() const { return waiting_; }
    bool empty() const { return waiting_ == 0; }
    // Writes what the pipe takes now, without waiting; true when it took
    // something. Throws when the process no longer reads it.
    bool send_what_fits();

private:
    std::deque<std::vector<uint8_t>> chunks_;
    size_t front_sent_ = 0;  // of chunks_.front()
    size_t waiting_ = 0;
};

class FfmpegProcess {
public:
    // The descriptor a second input has in the process ("pipe:3").
    static constexpr int kSecondInputFd = 3;

    // Starts `ffmpeg args...` with standard input from `input_fd` (or
    // /dev/null when -1), `second_input_fd` (when not -1) as its descriptor
    // kSecondInputFd, and standard error appended to `log_path`; progress
    // goes to `progress_path`. Throws std::runtime_error when it cannot.
    FfmpegProcess(const std::string& ffmpeg, const std::vector<std::string>& args, int input_fd,
                  const std::string& log_path, const std::string& progress_path, int second_input_fd = -1);
    ~FfmpegProcess();  // kills it if it still runs
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    // Sends what `inputs` (the process's pipes) have waiting, each as its
    // pipe takes it (the process may need one to go on reading another),
    // until `enough()`; throws when the process stops taking them or hangs.
    void pump(const std::vector<Backlog*>& inputs, const std::function<bool()>& enough);
    // Waits for the end; "" when it succeeded, otherwise why not ("exit
    // status 1", "no progress for 10 s; it was stopped").
    std::string wait();

private:
    bool progressed();
    void kill_now();

    std::string progress_path_;
    std::chrono::milliseconds silence_ = encoder_silence_limit();
    pid_t pid_ = -1;
    int kill_slot_ = -1;
    long long last_progress_size_ = -1;
};

}  // namespace host
