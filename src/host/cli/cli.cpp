// The command line: options, the DOS command tail and the --help text.
#include "host/cli/cli.h"

#include <cstdlib>
#include <optional>

#include "host/front_ends/window_keys_help.h"
#include "host/maker/write_page.h"
#include "host/version.h"

namespace host {

namespace {

// The most frames a headless run may be asked for: about 165 days of intro,
// far past any use and well inside 64 bits of dot clocks.
constexpr uint64_t kMaxFrames = 1'000'000'000;

std::optional<uint64_t> parse_count(const std::string& text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + uint64_t(c - '0');
    }
    return v;
}

struct Parser {
    explicit Parser(const std::vector<std::string>& a) : args(a) {}

    const std::vector<std::string>& args;
    size_t i = 1;
    Options options;
    bool terminal_asked = false;
    bool tail_given = false;
    std::string headless_by;    // the first option that makes the run headless
    std::string window_option;  // the first option that only the window uses
    std::vector<std::string> outputs_given;
    std::string error;

    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    // The value of "--name=VALUE" or of "--name VALUE".
    bool value_of(const std::string& word, const std::string& name, std::string& value) {
        if (word.size() > name.size() && word[name.size()] == '=') {
            value = word.substr(name.size() + 1);
            return true;
        }
        if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
        value = args[++i];
        return true;
    }

    void headless(const std::string& name) {
        if (headless_by.empty()) headless_by = name;
    }
    void window_only(const std::string& name) {
        if (window_option.empty()) window_option = name;
    }

    // One run writes one file of each kind: a second one would silently take
    // the place of the first.
    bool output_value(const std::string& word, const std::string& name, std::string& into, const char* what) {
        const std::string earlier = into;
        if (!path_value(word, name, into)) return false;
        for (const std::string& given : outputs_given)
            if (given == name)
                return fail(name + " is given twice ('" + earlier + "' and '" + into + "'): a run writes one " + what);
        outputs_given.push_back(name);
        return true;
    }

    bool path_value(const std::string& word, const std::string& name, std::string& into) {
        if (!value_of(word, name, into)) return false;
        if (into.empty()) return fail("option " + name + " needs a non-empty path");
        // Most likely the path was forgotten and the next option taken for it.
        if (into.rfind("--", 0) == 0)
            return fail("option " + name + " needs a path, not '" + into + "' (for a file of that name write ./" +
                        into + ")");
        return true;
    }

    bool option(const std::string& word) {
        const std::string name = word.substr(0, word.find('='));
        const bool has_value = name.size() != word.size();
        auto flag = [&](bool& b) {
            if (has_value) return fail("option " + name + " takes no value");
            b = true;
            return true;
        };
        std::string value;
        if (name == "--help" || name == "-h") return flag(options.help);
        if (name == "--version") return flag(options.version);
        if (name == "--no-sound") {
            bool b = false;
            if (!flag(b)) return false;
            options.sound = false;
            return true;
        }
        if (name == "--headless") {
            bool b = false;
            if (!flag(b)) return false;
            headless(name);
            return true;
        }
        if (name == "--terminal") return flag(terminal_asked);
        if (name == "--fullscreen") {
            window_only(name);
            return flag(options.fullscreen);
        }
        if (name == "--overwrite") return flag(options.overwrite);
        if (name == "--frames") {
            if (!value_of(word, name, value)) return false;
            const auto n = parse_count(value);
            if (!n || *n == 0 || *n > kMaxFrames)
                return fail("--frames needs a whole number from 1 to " + std::to_string(kMaxFrames) + ", not '" +
                            value + "'");
            options.frames = *n;
            headless(name);
            return true;
        }
        if (name == "--png") {
            headless(name);
            if (!output_value(word, name, options.png_dir, "folder of frames")) return false;
            if (is_standard_output(options.png_dir))
                return fail(
                    "--png writes a folder of frame files, which standard output (-) cannot be "
                    "(for a folder named - write ./-)");
            return true;
        }
        if (name == "--wav") {
            headless(name);
            return output_value(word, name, options.wav_path, "WAV file");
        }
        if (name == "--record") {
            headless(name);
            if (!output_value(word, name, options.record_path, "video")) return false;
            if (is_standard_output(options.record_path))
                return fail(
                    "--record cannot write to standard output (-): the file's extension chooses the "
                    "container, and an MP4 is finished by going back to its start");
            return true;
        }
        if (name == "--record-size") {
            if (!value_of(word, name, value)) return false;
            if (!parse_record_size(value, options.record_size))
                return fail("--record-size needs WIDTHxHEIGHT, both even, from 2 to " + std::to_string(kMaxRecordSide) +
                            " (e.g. 640x480), not '" + value + "'");
            options.record_size_given = true;
            return true;
        }
        if (name == "--dro") {
            if (!output_value(word, name, options.dro_path, "register capture")) return false;
            if (is_standard_output(options.dro_path))
                return fail(
                    "--dro cannot write to standard output (-): a DRO file begins with its length and "
                    "size, known only when the run ends");
            return true;
        }
        if (name == "--scale") {
            window_only(name);
            if (!value_of(word, name, value)) return false;
            for (Scaling mode : kScalings) {
                if (value == scaling_name(mode)) {
                    options.scaling = mode;
                    return true;
                }
            }
            return fail("--scale is sharp, nearest, smooth or integer, not '" + value + "'");
        }
        if (name == "--vsync") {
            window_only(name);
            return flag(options.vsync);
        }
        if (name == "--volume") {
            window_only(name);
            if (!value_of(word, name, value)) return false;
            const auto n = parse_count(value);
            if (!n || *n > 100) return fail("--volume needs a whole number from 0 to 100, not '" + value + "'");
            options.volume = int(*n);
            return true;
        }
        if (name == "--assets") return path_value(word, name, options.assets_dir);
        if (name == "--write-exe") {
            if (!output_value(word, name, options.write_exe, "DOS program")) return false;
            if (is_standard_output(options.write_exe))
                return fail("--write-exe writes a file, not standard output (-)");
            return true;
        }
        if (name == "--write-page") {
            if (!output_value(word, name, options.write_page, "page")) return false;
            if (is_standard_output(options.write_page))
                return fail("--write-page writes a file, not standard output (-)");
            return true;
        }
        if (name == "--tail") {
            if (!value_of(word, name, options.command_tail)) return false;
            tail_given = true;
            return true;
        }
        return fail("unknown option '" + word + "'");
    }

    bool parse() {
        for (; i < args.size(); ++i) {
            const std::string& word = args[i];
            if (word == "--") {
                ++i;
                break;
            }
            if (word.size() < 2 || word[0] != '-') break;  // the tail begins
            if (!option(word)) return false;
        }
        const std::vector<std::string> words(args.begin() + long(std::min(i, args.size())), args.end());
        if (!words.empty()) {
            if (tail_given) return fail("give the command tail either with --tail or as words, not both");
            options.command_tail = join_tail_words(words);
        }
        if (options.command_tail.size() > kMaxCommandTail)
            return fail("the command tail is " + std::to_string(options.command_tail.size()) +
                        " bytes long; DOS takes at most " + std::to_string(kMaxCommandTail));
        if (options.command_tail.find('\r') != std::string::npos)
            return fail("the command tail cannot hold a carriage return (DOS ends the tail with one)");
        if (options.overwrite && options.png_dir.empty())
            return fail("--overwrite is about the frames of --png DIR, and no --png was given");
        if (!options.dro_path.empty() && !options.sound)
            return fail("--dro captures the sound card, and --no-sound takes it away: nothing would be captured");
        if (options.record_size_given && options.record_path.empty())
            return fail("--record-size is the size of --record's video, and no --record was given");
        if (terminal_asked && !headless_by.empty())
            return fail("--terminal cannot be combined with --frames, --png, --wav, --record or --headless");
        // What only a run uses: the written program takes its command tail
        // from DOS (the page from its URL) and looks for the card itself.
        const std::string writer = !options.write_exe.empty() ? "--write-exe" : "--write-page";
        const std::string run_only = terminal_asked                 ? "--terminal"
                                     : !headless_by.empty()         ? headless_by
                                     : !window_option.empty()       ? window_option
                                     : !options.dro_path.empty()    ? "--dro"
                                     : !options.sound               ? "--no-sound"
                                     : tail_given || !words.empty() ? "a command tail"
                                                                    : "";
        if ((!options.write_exe.empty() || !options.write_page.empty()) && !run_only.empty())
            return fail(writer + " writes a file and runs nothing: not with " + run_only);
        options.front_end = terminal_asked         ? FrontEnd::terminal
                            : !headless_by.empty() ? FrontEnd::headless
                                                   : FrontEnd::window;
        if (!window_option.empty() && options.front_end != FrontEnd::window)
            return fail(window_option + " sets up the window, and this run has none (" +
                        (terminal_asked ? std::string("--terminal") : headless_by) + " makes it " +
                        (terminal_asked ? "a terminal run" : "headless") + ")");
        return true;
    }
};

}  // namespace

std::string join_tail_words(const std::vector<std::string>& words) {
    std::string tail;
    for (const std::string& w : words) tail += " " + w;
    return tail;
}

const char* scaling_name(Scaling mode) {
    switch (mode) {
    case Scaling::sharp: return "sharp";
    case Scaling::nearest: return "nearest";
    case Scaling::smooth: return "smooth";
    case Scaling::integer: return "integer";
    }
    return "?";
}

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    Parser p(args);
    ParsedCommandLine result;
    if (!p.parse()) {
        result.error = p.error;
        return result;
    }
    result.options = p.options;
    return result;
}

std::string usage_text() {
    return std::string(R"(Usage: retrace [options] [--] [words...]

Runs the intro on an emulated PC. The words after the options form the DOS
command tail, one blank before each word, as COMMAND.COM passes it
("retrace /ni" gives the tail " /ni", which skips the intro). Options end at
the first word that does not begin with '-', or at "--".

The intro ends when the space bar is pressed (Ctrl-C, SIGTERM and SIGHUP
press it too); the exit code is the program's.

Window (the default; needs a display):
  --scale=sharp|nearest|smooth|integer
                          how the 320x400 picture is fitted to 4:3:
                          sharp (default) repeats each pixel a whole number
                          of times, then reduces smoothly, so every pixel
                          keeps an even size with soft edges; nearest takes
                          the nearest pixel (uneven at fractional scales);
                          smooth is bilinear; integer shows the largest
                          whole multiple nearest 4:3, black around it
  --fullscreen            start in fullscreen (Alt+Enter or F11 toggle it)
  --vsync                 also wait for the display's refresh (frames are
                          paced to the VGA's 70.086 Hz either way)
  --volume=N              sound level in per cent, 0 to 100 (default 100);
                          captures keep the card's own level
  Keys the window keeps (all others go to the emulated keyboard):
)" + std::string(kHostKeysHelp) +
                       R"(  Closing the window presses the space bar. Without an audio device the
  machine has no sound card (one line on stderr says so). SDL drivers that
  show nothing (offscreen, dummy) are refused unless SDL_VIDEODRIVER names
  them. The window opens at the intro's first frame (retrace /ni opens
  none). When SDL's renderer draws on the CPU (its software renderer, or
  OpenGL on Mesa's llvmpipe or softpipe, told by the GL renderer's name)
  retrace scales the picture itself and draws only what changed.

Terminal:
  --terminal              show the intro in the terminal (colour half-block
                          characters, scaled to its size; each cell in the two
                          main colours under it, so small text stays legible);
                          24-bit colour when COLORTERM is truecolor or 24bit,
                          else xterm's 256 colours; TERM=dumb is refused. q or
                          the space bar ends it. Only changed cells are sent,
                          on average at most 400 KB a second (light enough for
                          ssh): a busy scene on a large terminal shows fewer
                          frames a second, never a torn one

Headless (chosen by any of these options; no display needed):
  --frames N              press the space bar after the N-th frame (N >= 1);
                          without it the run goes on until Ctrl-C or SIGTERM.
                          The run writes N + 1 frames, at least 18: the
                          pass under way sees the key and shutdown waits
                          for one more frame, and the first pass starts
                          at frame 17 (the sound card test before it waits
                          2 frames at each of the 8 ports it tries)
  --png DIR               write every frame as DIR/frame-NNNNNN.png (8-bit
                          indexed, the DAC as palette), numbered from 1;
                          DIR is created if missing; one that holds the
                          frames of an earlier run is refused
  --overwrite             let --png remove an earlier run's frames from DIR
                          (frame-NNNNNN.png only) before the run
  --wav FILE              write the sound card's output (49,716 Hz, 16-bit
                          stereo; a WAV file ends at 4 GiB, about 6 hours);
                          --wav - streams it to standard output, for a pipe
                          (retrace --frames 7000 --wav - | aplay): its header
                          gives both sizes as FFFFFFFFh, length unknown (a
                          file it was redirected to gets the true ones at
                          the end), and the program's own text goes to
                          stderr instead
  --record FILE           write a video with sound through ffmpeg (70.086
                          fps, 1600x1200, nearest-neighbour, BT.709 colours):
                          FILE.mp4 (H.264, AAC), FILE.mkv (H.264, FLAC) or
                          FILE.webm (VP9, Opus)
  --record-size WxH       the video's size instead of 1600x1200 (each side
                          even, 2 to 8192; 640x480 for a quick, small one)
  --headless              run headless even without any of the above

Any front end:
  --no-sound              the machine has no sound card (the intro is silent)
  --dro FILE              capture the sound card's register writes as a
                          DOSBox Raw OPL (v2) file, written when the run ends
                          (not with --no-sound: there is no card to capture)
  --assets DIR            run the intro with the asset files in DIR, named
                          as in the source's assets/ (scroll.txt,
                          pages_source.txt or pages.txt, logo.tga,
                          bigfont.tga, smallfont.tga, emblem.txt,
                          colours.txt, music.hsc); a file not
                          there is the built-in one. Each file is checked by
                          the build's rules: messages DIR/FILE:LINE:COLUMN,
                          exit 2 on an error; warnings do not stop the run
  --write-exe FILE        write RETRACE.EXE, the DOS program, carrying the
                          assets (the built-in ones, or those of --assets)
                          instead of running; a set too large for the
                          program's segments or for a 386 with 640 KB is
                          refused with what is over and by how much
  --write-page FILE       write the one-file web page carrying the assets
                          instead of running, its still frame (the first
                          look) drawn with them. It starts from the page
                          $RETRACE_PAGE names, else from web/index.html
                          beside retrace (a build's, made by tools/dev
                          web), else from an install's, from retrace's
                          folder at
                          )" +
                       std::string(installed_page()) +
                       R"(.
                          The files its footer links (the sound
                          emulator's source and notice) go beside FILE,
                          from beside that page
  --tail=RAW              the command tail byte for byte, at most 126 bytes
                          (in bash --tail=$'\t/ni' for a tab before /ni,
                          --tail= for an empty tail); not with tail words
  -h, --help              show this text
  --version               show the version, its copyright and licence

Every output is written under a temporary name beside it and takes its name
only when complete; a path value may not begin with two dashes (put ./
before such a name). Each output option may be given once; of the other
options the last one given counts. The window's options (--scale,
--fullscreen, --vsync, --volume) are refused in a headless or terminal run.
Ctrl-C, SIGTERM and SIGHUP end the run through its shutdown; a second one
ends retrace at once, keeping the WAV file as far as it got.

Exit codes: the program's own (0) after a run; 2 for a bad command line, an
output that cannot be written, a missing ffmpeg or no display (nothing is
written then); 1 when the host fails during a run.
)");
}

std::string version_text() {
    return std::string(kVersion) + "\nCopyright (C) " + kCopyright +
           "\n"
           "License MIT: <https://opensource.org/license/mit>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace host
