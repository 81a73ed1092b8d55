// A file under a temporary name beside its final one, renamed when whole.
#include "host/outputs/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "host/session/last_resort.h"

namespace host {

namespace {

// Linux follows at most 40 links in one path.
constexpr int kMaxLinks = 40;

std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A folder anyone may put links into (sticky like /tmp, or world-writable):
// a link there is only followed when it is ours or the folder owner's.
bool link_may_be_followed(const struct stat& link, const std::string& folder) {
    struct stat f;
    if (::stat(folder.c_str(), &f) != 0) return true;
    const bool shared = (f.st_mode & S_ISVTX) || (f.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == f.st_uid;
}

// The file `path` names, every link of its last part followed.
std::string followed(std::string path) {
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        const std::string folder = folder_of(path);
        if (!link_may_be_followed(st, folder))
            throw std::runtime_error(path + " is a link of another user in the shared folder " + folder +
                                     "; it is not followed (choose another name)");
        std::string target(size_t(st.st_size > 0 ? st.st_size : 4096), '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return path;
        target.resize(size_t(n));
        path = target.front() == '/' || folder == "." ? target : folder + "/" + target;
    }
    throw std::runtime_error(path + ": " + std::strerror(ELOOP));
}

// Copies all of `from` into `to` from its start; async-signal-safe.
bool copy_all(int from, int to) {
    char buf[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
        at += n;
    }
}

}  // namespace

StagedFile::StagedFile(std::string path) : path_(followed(std::move(path))) {
    const std::string folder = folder_of(path_);
    name_ = name_of(path_);
    folder_fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::string pattern = folder + "/." + name_ + ".XXXXXX";
    fd_ = folder_fd_ < 0 ? -1 : ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int reason = errno;
        if (folder_fd_ >= 0) ::close(folder_fd_);
        throw std::runtime_error("cannot make a file in the folder " + folder + ": " + std::strerror(reason));
    }
    temporary_ = name_of(pattern);
    cleanup_slot_ = last_resort::remove_file_at(folder_fd_, temporary_.c_str());
    struct stat old;
    if (::stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // The new file is the old one to everyone who used it.
        ::fchmod(fd_, old.st_mode & 0777);
        const bool same_owner = ::fchown(fd_, old.st_uid, old.st_gid) == 0;
        in_place_ = !same_owner || old.st_nlink > 1;
    } else {
        // mkostemp makes it 0600; an output is an ordinary file of the user's.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

std::string StagedFile::folder_of_path() const { return folder_of(path_); }

StagedFile::~StagedFile() {
    discard();
    if (folder_fd_ >= 0) ::close(folder_fd_);
}

bool StagedFile::append(const void* data, size_t size, size_t* written) { return write_all(fd_, data, size, written); }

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

bool StagedFile::publish() const {
    if (!in_place_) return ::renameat(folder_fd_, temporary_.c_str(), folder_fd_, name_.c_str()) == 0;
    const int target = ::openat(folder_fd_, name_.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (target < 0) return false;
    const bool copied = copy_all(fd_, target);
    const int reason = errno;
    // A copy cut short leaves an empty file, never a partial one.
    if (!copied && ::ftruncate(target, 0) != 0) {
    }
    const bool closed = ::close(target) == 0;
    errno = reason;
    if (!copied || !closed) return false;
    ::unlinkat(folder_fd_, temporary_.c_str(), 0);
    return true;
}

void StagedFile::commit() {
    bool ok;
    int reason;
    if (in_place_) {
        ok = publish();
        reason = errno;
        ::close(fd_);
    } else {
        // close() is where a network file system reports a failed write.
        ok = ::close(fd_) == 0 && publish();
        reason = errno;
    }
    fd_ = -1;
    last_resort::release(cleanup_slot_);
    cleanup_slot_ = -1;
    if (!ok) {
        ::unlinkat(folder_fd_, temporary_.c_str(), 0);
        throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(reason));
    }
}

void StagedFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlinkat(folder_fd_, temporary_.c_str(), 0);
    }
    last_resort::release(cleanup_slot_);
    cleanup_slot_ = -1;
}

}  // namespace host
