// A file written under a temporary name in the folder of its final name and
// renamed to that name only when complete, so a file of the final name is
// always whole; dropped (removed) when never completed.
//
// The temporary is ".NAME.XXXXXX" beside NAME: the same file system, so the
// rename is atomic, and a name no other output of the run takes.
#pragma once

#include <string>

namespace host {

// Writes all of `size` bytes to `fd`, going on after interruptions; false on
// failure (errno set), with `written` (when given) counting the bytes that
// did reach it.
bool write_all(int fd, const void* data, size_t size, size_t* written = nullptr);

class StagedFile {
public:
    // Creates the temporary; throws std::runtime_error when it cannot.
    explicit StagedFile(std::string path);
    ~StagedFile();  // removes the temporary unless committed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    const std::string& temporary() const { return temporary_; }

    // Writes all of `size` bytes at the end; false on failure (errno set),
    // with `written` (when given) counting the bytes that did reach the file.
    bool append(const void* data, size_t size, size_t* written = nullptr);
    // Closes the file and gives it its final name; throws on failure (the
    // temporary is removed then).
    void commit();
    // Closes and removes the temporary.
    void discard();

private:
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    int cleanup_slot_ = -1;
};

}  // namespace host
