// Every output the command line names checked before the run writes anything.
#include "host/cli/preflight.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/outputs/ffmpeg_recorder.h"

namespace host {

namespace {

std::string parent_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string check_parent(const std::string& option, const std::string& path) {
    const std::string parent = parent_of(path);
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return option + ": the directory " + parent + " does not exist";
    if (::access(parent.c_str(), W_OK | X_OK) != 0) return option + ": the directory " + parent + " is not writable";
    return "";
}

std::string check_file(const std::string& option, const std::string& path) {
    if (path.empty()) return "";
    if (path.back() == '/') return option + ": " + path + " names a directory, not a file";
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return option + ": " + path + " is a directory, not a file";
        if (::access(path.c_str(), W_OK) != 0) return option + ": " + path + " is not writable";
        return "";
    }
    return check_parent(option, path);
}

// The directory may be missing, with its parents: the nearest one that exists
// must be a writable directory.
std::string check_directory(const std::string& option, const std::string& path) {
    if (path.empty()) return "";
    std::string at = path;
    for (;;) {
        while (at.size() > 1 && at.back() == '/') at.pop_back();
        struct stat st;
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return option + ": " + at + " exists and is not a directory";
            if (::access(at.c_str(), W_OK | X_OK) != 0) return option + ": the directory " + at + " is not writable";
            return "";
        }
        if (errno != ENOENT) return option + ": " + at + ": " + std::strerror(errno);
        at = parent_of(at);
    }
}

}  // namespace

std::string check_outputs(const Options& o) {
    for (const std::string& e : {check_directory("--png", o.png_dir), check_file("--wav", o.wav_path),
                                 check_file("--record", o.record_path), check_file("--dro", o.dro_path)}) {
        if (!e.empty()) return e;
    }
    if (!o.record_path.empty() && find_ffmpeg().empty())
        return "--record needs ffmpeg, which is not installed (not found on PATH)";
    return "";
}

}  // namespace host
