// Keeps stderr quiet while libraries probe for devices that may not be there:
// sound libraries on a machine without a card (ALSA) and display libraries
// without a server (Wayland's client library) print their own complaints,
// though a missing device is no error here (SDL still says why).
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace host {

class QuietStderr {
public:
    QuietStderr() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

}  // namespace host
