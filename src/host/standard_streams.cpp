// Descriptors 0-2 kept open; standard output's write errors turned into an exit code.
#include "host/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/cli/cli.h"
#include "host/session/session.h"

namespace host {

namespace {
int first_failure = 0;  // errno of the first write to standard output that failed
}  // namespace

void write_standard_output(const char* text, size_t size) {
    errno = 0;
    const bool written = std::fwrite(text, 1, size, stdout) == size;
    if ((std::fflush(stdout) != 0 || !written) && first_failure == 0) first_failure = errno ? errno : EIO;
}

void open_closed_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number: this one. Not close-on-exec:
        // an encoder started later inherits it like any standard descriptor.
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

int finish_standard_output(int code) {
    const bool failed_before = std::ferror(stdout) != 0;
    errno = 0;
    bool failed = std::fflush(stdout) != 0;
    int reason = errno;
    // Closing is the last chance for a write that was only queued to fail.
    errno = 0;
    if (std::fclose(stdout) != 0) {
        failed = true;
        if (!reason) reason = errno;
    }
    if (!failed_before && !failed && first_failure == 0) return std::ferror(stderr) ? kHostFailureExit : code;
    if (first_failure) reason = first_failure;
    report_error(std::string("cannot write to standard output") +
                 (reason ? std::string(": ") + std::strerror(reason) : std::string()));
    return kHostFailureExit;
}

}  // namespace host
