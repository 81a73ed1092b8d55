// The command line of `retrace`: host options first, then the words that form
// the DOS command tail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/outputs/record_format.h"

namespace host {

enum class FrontEnd { window, headless, terminal };
enum class Scaling { sharp, nearest, smooth, integer };
constexpr Scaling kScalings[] = {Scaling::sharp, Scaling::nearest, Scaling::smooth, Scaling::integer};
// The mode's name on the command line (--scale=NAME).
const char* scaling_name(Scaling mode);

struct Options {
    FrontEnd front_end = FrontEnd::window;
    // The raw tail DOS puts at PSP:81h, without the closing carriage return.
    std::string command_tail;
    uint64_t frames = 0;  // headless: press the space bar after this frame (0: never)
    std::string png_dir;
    std::string wav_path;  // kStandardOutput: streamed to stdout
    std::string record_path;
    RecordSize record_size;  // of --record's picture
    bool record_size_given = false;
    std::string dro_path;
    std::string assets_dir;  // --assets: a set of asset files in place of the built-in ones
    std::string write_exe;   // --write-exe: write RETRACE.EXE with the assets instead of running
    std::string write_page;  // --write-page: write the page with the assets instead of running
    bool overwrite = false;  // --png may replace an earlier run's frames
    bool sound = true;
    Scaling scaling = Scaling::sharp;
    bool vsync = false;
    int volume = 100;  // per cent of the card's level
    bool fullscreen = false;
    bool help = false;
    bool version = false;
};

struct ParsedCommandLine {
    Options options;
    std::string error;  // empty when the command line is good
};

// DOS keeps at most 126 tail bytes before the carriage return (the length
// byte at PSP:80h counts up to 127 including it, and 80h-FFh is all there is).
constexpr size_t kMaxCommandTail = 126;

// Exit code for a command line or an output that cannot be used.
constexpr int kUsageExit = 2;
// Exit code when the host fails during a run (an output became unwritable,
// ffmpeg died, the emulated machine faulted).
constexpr int kHostFailureExit = 1;

// The path that names standard output, for the outputs that can stream.
constexpr char kStandardOutput[] = "-";
inline bool is_standard_output(const std::string& path) { return path == kStandardOutput; }

// argv[0] is the program name and is skipped.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

// The tail COMMAND.COM passes for these words: one blank, then the words
// joined by single blanks; no words give an empty tail.
std::string join_tail_words(const std::vector<std::string>& words);

std::string usage_text();
// --version: the version, its copyright and its licence.
std::string version_text();

}  // namespace host
