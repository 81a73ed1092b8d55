// A file written under a temporary name in the folder of its final name and
// given that name only when complete, so a file of the final name is always
// whole; dropped (removed) when never completed.
//
// The temporary is ".NAME.XXXXXX" beside NAME: the same file system, and a
// name no other output of the run takes. The folder is held open, so the
// temporary is renamed (or removed) where it is even when the folder is
// renamed during the run.
//
// The final name is found as the system would follow it: a symbolic link
// is followed (a dangling one too: the file is made where it points), but
// not a link of another user in a sticky or world-writable folder (/tmp):
// that is refused, as the system's protected-links rule refuses it.
//
// A file that exists is replaced by the new one with its permission bits,
// owner and group. Where that cannot be done without a loss (other names
// hard-linked to it, or an owner this process cannot give a new file), the
// complete temporary is copied into the existing file at the end instead,
// so it keeps its links, owner and mode.
#pragma once

#include <string>

namespace host {

// Writes all of `size` bytes to `fd`, going on after interruptions; false on
// failure (errno set), with `written` (when given) counting the bytes that
// did reach it.
bool write_all(int fd, const void* data, size_t size, size_t* written = nullptr);

class StagedFile {
public:
    // Creates the temporary; throws std::runtime_error when it cannot (a
    // link refused, a folder where no file can be made).
    explicit StagedFile(std::string path);
    ~StagedFile();  // removes the temporary unless committed
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    int fd() const { return fd_; }
    // The file it becomes (links followed).
    const std::string& path() const { return path_; }
    // The temporary's path as the folder was named when it was made (for a
    // program that writes it by name).
    std::string temporary() const { return folder_of_path() + "/" + temporary_; }

    // Writes all of `size` bytes at the end; false on failure (errno set),
    // with `written` (when given) counting the bytes that did reach the file.
    bool append(const void* data, size_t size, size_t* written = nullptr);
    // Closes the file and gives it its final name; throws on failure (the
    // temporary is removed then).
    void commit();
    // Gives the temporary its final name now, with async-signal-safe calls
    // only (for a signal handler); false on failure. The descriptor stays.
    bool publish() const;
    // Closes and removes the temporary.
    void discard();

private:
    std::string folder_of_path() const;
    std::string path_;
    int folder_fd_ = -1;
    std::string name_;       // the final name in the folder
    std::string temporary_;  // the temporary's name in the folder
    bool in_place_ = false;  // copied into the existing file at the end
    int fd_ = -1;
    int cleanup_slot_ = -1;
};

}  // namespace host
