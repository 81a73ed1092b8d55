#include "host/outputs/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/last_resort.h"

namespace host {

namespace {

std::string temporary_pattern(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

// A symbolic link keeps pointing where it did: the file it names is the one
// replaced.
std::string link_target(std::string path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    return path;
}

}  // namespace

StagedFile::StagedFile(std::string path) : path_(link_target(std::move(path))), temporary_(temporary_pattern(path_)) {
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
    // mkostemp makes it 0600; an output is an ordinary file of the user's.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    cleanup_slot_ = last_resort::remove_file(temporary_.c_str());
}

StagedFile::~StagedFile() { discard(); }

bool StagedFile::append(const void* data, size_t size, size_t* written) {
    return write_all(fd_, data, size, written);
}

bool write_all(int fd, const void* data, size_t size, size_t* written) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            if (written) *written = done;
            return false;
        }
        done += size_t(n);
    }
    if (written) *written = done;
    return true;
}

void StagedFile::commit() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temporary_.c_str());
        last_resort::release(cleanup_slot_);
        cleanup_slot_ = -1;
        throw std::runtime_error("cannot write " + path_ + ": " + reason);
    }
    last_resort::release(cleanup_slot_);
    cleanup_slot_ = -1;
}

void StagedFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temporary_.c_str());
    }
    last_resort::release(cleanup_slot_);
    cleanup_slot_ = -1;
}

}  // namespace host
