// Every output the command line names checked before the run writes anything.
#include "host/cli/preflight.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/outputs/dro_writer.h"
#include "host/outputs/ffmpeg_process.h"
#include "host/outputs/ffmpeg_recorder.h"
#include "host/outputs/png_writer.h"
#include "host/outputs/record_format.h"
#include "host/outputs/staged_file.h"
#include "host/outputs/temp_root.h"
#include "pc/clock.h"

namespace host {

namespace {

namespace fs = std::filesystem;

std::string parent_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The path a file or folder will have, with every symbolic link and "..",
// "." resolved as far as the path exists.
std::string resolved(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : p.lexically_normal().string();
}

// The output's file can be made where it will be: its temporary is created,
// takes a byte and is removed again, as the run will do.
std::string probe(const std::string& option, const std::string& path) {
    try {
        StagedFile file(path);
        if (!file.append("x", 1)) return option + ": cannot write " + path + ": " + std::strerror(errno);
    } catch (const std::exception& e) {
        return option + ": " + e.what();
    }
    return "";
}

// The folder --png will make (with its missing parents): a file output may
// go there though it does not exist yet.
struct PngFolders {
    std::vector<std::string> created;  // resolved, the ones missing now
    std::string nearest;               // the nearest folder that exists
};

PngFolders png_folders(const std::string& dir) {
    PngFolders f;
    if (dir.empty()) return f;
    std::string at = trimmed(dir);
    for (;;) {
        struct stat st;
        if (::stat(at.c_str(), &st) == 0 || errno != ENOENT) break;
        f.created.push_back(resolved(at));
        if (at == "." || at == "/") break;
        at = trimmed(parent_of(at));
    }
    f.nearest = at;
    return f;
}

// A stream to standard output (only --wav gets this far with "-"): a terminal
// would be flooded with binary. (A closed one is /dev/null by now:
// standard_streams.h.)
std::string check_standard_output(const std::string& option) {
    if (::isatty(STDOUT_FILENO))
        return option +
               " -: standard output is a terminal; pipe it into a player (retrace --wav - | aplay) "
               "or redirect it to a file";
    return "";
}

std::string check_file(const std::string& option, const std::string& path, const PngFolders& png) {
    if (path.empty()) return "";
    if (is_standard_output(path)) return check_standard_output(option);
    if (path.back() == '/') return option + ": " + path + " names a folder, not a file";
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return option + ": " + path + " is a folder, not a file";
        // A device or a pipe cannot take a file renamed over it (nor the
        // header rewrites of a WAV file).
        if (!S_ISREG(st.st_mode)) return option + ": " + path + " is not a regular file";
    }
    const bool exists = ::stat(path.c_str(), &st) == 0;
    const std::string parent = parent_of(path);
    if (::stat(parent.c_str(), &st) != 0) {
        for (const std::string& made : png.created)
            if (made == resolved(parent)) return "";  // --png makes it; its nearest folder is probed
        return option + ": the folder " + parent + " does not exist";
    }
    if (!S_ISDIR(st.st_mode)) return option + ": " + parent + " is not a folder";
    // The folder first: a file that could be written is no use in a folder
    // where its temporary cannot be made.
    const std::string problem = probe(option, path);
    if (!problem.empty()) return problem;
    if (exists && ::access(path.c_str(), W_OK) != 0) return option + ": " + path + " is not writable";
    return "";
}

// A recording keeps ffmpeg's messages and progress in TMPDIR while it runs:
// a full or read-only one would fail the run at its first frame.
std::string check_record_temporaries() {
    const std::string root = temp_root();
    std::string folder = root + "/retrace-probe-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return "--record: TMPDIR (" + root + ") cannot take the recording's temporary files: " + std::strerror(errno);
    const std::string file = folder + "/probe";
    std::string problem;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, "x", 1) != 1)
        problem =
            "--record: TMPDIR (" + root + ") cannot take the recording's temporary files: " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::unlink(file.c_str());
    ::rmdir(folder.c_str());
    return problem;
}

// The folder may be missing, with its parents: the nearest one that exists
// must be a folder where files can be made.
std::string check_directory(const std::string& option, const std::string& path, const PngFolders& png, bool overwrite) {
    if (path.empty()) return "";
    struct stat st;
    if (::stat(png.nearest.c_str(), &st) != 0) return option + ": " + png.nearest + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return option + ": " + png.nearest + " exists and is not a folder";
    // An earlier run's frames would mix with this run's (one that wrote more
    // frames leaves its last ones behind).
    const size_t old_frames = png.created.empty() ? PngSequenceWriter::frames_in(path).size() : 0;
    if (old_frames > 0 && !overwrite)
        return option + ": " + path + " already holds " + std::to_string(old_frames) +
               " frame files of an earlier run; give --overwrite to replace them, or choose another folder";
    return probe(option, png.nearest + "/" + PngSequenceWriter::file_name(1));
}

// Two outputs on one file (or the frames' folder on a file) would destroy
// each other.
std::string check_distinct(const Options& o) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--png", &o.png_dir}, {"--wav", &o.wav_path}, {"--record", &o.record_path}, {"--dro", &o.dro_path}};
    std::vector<std::pair<const char*, std::string>> seen;
    for (const auto& [option, path] : outputs) {
        if (path->empty() || is_standard_output(*path)) continue;
        const std::string r = resolved(*path);
        for (const auto& [other, other_path] : seen)
            if (other_path == r) return std::string(option) + " and " + other + " name the same file, " + r;
        seen.emplace_back(option, r);
    }
    return "";
}

// --frames N is known to run N frames at least: the capture's clock must
// hold them.
std::string check_capture_length(const Options& o) {
    if (o.dro_path.empty() || o.frames == 0) return "";
    const uint64_t max_frames =
        uint64_t((unsigned __int128)kDroMaxMilliseconds * pc::kDotClockHz / (1000 * uint64_t(pc::kDotsPerFrame)));
    if (o.frames <= max_frames) return "";
    return "--dro: a capture holds at most 2^32 ms (49.7 days, " + std::to_string(max_frames) + " frames); --frames " +
           std::to_string(o.frames) + " is longer";
}

}  // namespace

std::string check_outputs(const Options& o) {
    if (!o.record_path.empty() && !record_format(o.record_path))
        return "--record: " + o.record_path + " must end in " + record_extensions() +
               " (the extension chooses the container)";
    const std::string same = check_distinct(o);
    if (!same.empty()) return same;
    const std::string too_long = check_capture_length(o);
    if (!too_long.empty()) return too_long;
    const PngFolders png = png_folders(o.png_dir);
    for (const std::string& e :
         {check_directory("--png", o.png_dir, png, o.overwrite), check_file("--wav", o.wav_path, png),
          check_file("--record", o.record_path, png), check_file("--dro", o.dro_path, png)}) {
        if (!e.empty()) return e;
    }
    if (!o.record_path.empty() && find_ffmpeg().empty())
        return "--record needs ffmpeg, which is not installed (not found on PATH)";
    if (!o.record_path.empty()) return check_record_temporaries();
    return "";
}

}  // namespace host
