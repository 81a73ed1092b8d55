#include "host/maker/write_page.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "host/cli/cli.h"
#include "host/maker/asset_dir.h"
#include "host/outputs/staged_file.h"
#include "host/outputs/temp_root.h"
#include "host/session/session.h"

// Where an install puts the page, from the program's folder (install.cmake).
#ifndef RETRACE_INSTALLED_PAGE
#error "RETRACE_INSTALLED_PAGE: the installed page's path relative to the installed program's folder"
#endif

namespace host {

namespace {

const char kElementStart[] = "<script id=\"retrace-assets\" type=\"application/json\">";
const char kElementEnd[] = "</script>";

std::string base64(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t k = 0; k < bytes.size(); k += 3) {
        const uint32_t v = uint32_t(bytes[k]) << 16 | (k + 1 < bytes.size() ? uint32_t(bytes[k + 1]) << 8 : 0) |
                           (k + 2 < bytes.size() ? bytes[k + 2] : 0);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += k + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += k + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

const char kPosterStart[] = "<img id=\"poster\" src=\"";
const char kPosterFrame[] = "data-frame=\"";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The frame the page's first look shows, or 0.
long poster_frame(const std::string& page) {
    const size_t img = page.find(kPosterStart);
    if (img == std::string::npos) return 0;
    const size_t at = page.find(kPosterFrame, img);
    return at == std::string::npos ? 0 : std::strtol(page.c_str() + at + std::strlen(kPosterFrame), nullptr, 10);
}

// Frame `frame` of this retrace run headless with the assets of `dir` (the
// built-in ones when ""), as a PNG file's bytes ("" when the run fails): a
// fresh process, as the program's state begins only once in one.
std::string draw_frame(long frame, const std::string& dir) {
    std::string work = temp_root() + "/retrace-poster-XXXXXX";
    if (!mkdtemp(work.data())) {
        report_error("--write-page: cannot create a temporary folder in " + temp_root() +
                     " for the first look's frame: " + std::strerror(errno));
        return "";
    }
    const std::string frames = work + "/frames";
    const std::string count = std::to_string(frame);
    std::vector<const char*> args = {"retrace", "--no-sound", "--frames", count.c_str(), "--png", frames.c_str()};
    if (!dir.empty()) args.insert(args.end(), {"--assets", dir.c_str()});
    args.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execv("/proc/self/exe", const_cast<char* const*>(args.data()));
        _exit(127);
    }
    int status = 0;
    std::string png;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06ld.png", frame);
        png = read_file(frames + name);
    }
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return png;
}

// The places the page to start from is looked for, in this order. Found
// from the program's own place, not from a path compiled in, so two builds
// in different folders are the same bytes and an installed retrace names no
// build folder: a build folder's page sits beside its program
// (build/retrace, build/web/index.html, as tools/dev web makes it); an
// installed one where the install put it (RETRACE_INSTALLED_PAGE, relative
// to the program's folder). $RETRACE_PAGE, when set, is the only place.
std::vector<std::string> page_places() {
    const char* given = std::getenv("RETRACE_PAGE");
    if (given && *given) return {given};
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path folder = ec ? std::filesystem::path(".") : self.parent_path();
    return {(folder / "web" / "index.html").string(), (folder / installed_page()).lexically_normal().string()};
}

// The files the page's footer links by a plain name, to be found beside it:
// the emulator's source and its notice, which the page's licence offers
// "beside it". Only names without a folder part are taken, so a page's link
// can never name a file elsewhere.
std::vector<std::string> linked_beside(const std::string& page) {
    std::vector<std::string> names;
    const size_t footer = page.find("<footer");
    const size_t end = footer == std::string::npos ? footer : page.find("</footer>", footer);
    if (end == std::string::npos) return names;
    const std::string href = "href=\"";
    for (size_t at = page.find(href, footer); at < end; at = page.find(href, at)) {
        at += href.size();
        const size_t close = page.find('"', at);
        if (close == std::string::npos || close > end) break;
        const std::string name = page.substr(at, close - at);
        if (!name.empty() && name != "." && name != ".." && name.find_first_of("/:\\?#") == std::string::npos)
            names.push_back(name);
    }
    return names;
}

// Puts the files the page links beside it (from beside the page it started
// from) beside the written page too, so the page can be published as it is.
// A file of that name already there is kept; one that differs, or one not
// found to copy, is said. (Written into the folder of the page it started
// from, as the build writes its own, there is nothing to put.)
void put_linked_files_beside(const std::string& text, const std::string& source, const std::string& path) {
    const std::filesystem::path from = std::filesystem::path(source).parent_path();
    const std::filesystem::path to = std::filesystem::path(path).parent_path();
    // Written beside the page it started from, the page has what that one has.
    std::error_code same;
    if (std::filesystem::equivalent(from.empty() ? "." : from, to.empty() ? "." : to, same)) return;
    for (const std::string& name : linked_beside(text)) {
        const std::filesystem::path have = from / name, want = to / name;
        std::error_code ec;
        const bool present = std::filesystem::exists(want, ec);
        if (!std::filesystem::is_regular_file(have, ec)) {
            if (!present)
                report_error("--write-page: the page links " + name + ", which is not beside " + source +
                             "; put it beside " + path + " before publishing the page");
            continue;
        }
        const std::string bytes = read_file(have.string());
        if (present) {
            if (read_file(want.string()) != bytes)
                report_error("--write-page: kept the " + want.string() + " that was there; it differs from " +
                             have.string() + ", which the page links");
            continue;
        }
        try {
            StagedFile out(want.string());
            if (!out.append(bytes.data(), bytes.size())) throw std::runtime_error(std::strerror(errno));
            out.commit();
        } catch (const std::exception& e) {
            report_error("--write-page: cannot put " + name + " beside the page: " + e.what());
        }
    }
}

}  // namespace

const char* installed_page() { return RETRACE_INSTALLED_PAGE; }

std::string page_with_assets(const std::string& page, const checker::Blobs& blobs, const checker::Blobs& built_in,
                             const std::string& pages_source) {
    std::string out = page;
    // A page written before keeps only the new set. The element sits in the
    // head; the page's scripts, which name it, are in the body.
    const size_t head = out.find("</head>");
    const size_t old = out.substr(0, head).find(kElementStart);
    const size_t close = old == std::string::npos ? old : out.find(kElementEnd, old);
    if (close != std::string::npos) {
        size_t end = close + std::strlen(kElementEnd);
        if (end < out.size() && out[end] == '\n') ++end;  // the line end written with it
        out.erase(old, end - old);
    }
    std::string json;
    for (size_t b = 0; b < blobs.size(); ++b)
        if (blobs[b] != built_in[b])
            json += std::string(json.empty() ? "" : ",") + "\"" + std::to_string(b) + "\":\"" + base64(blobs[b]) + "\"";
    if (json.empty()) return out;
    std::string source;
    if (!pages_source.empty())
        source = ",\"pagesSource\":\"" + base64(std::vector<uint8_t>(pages_source.begin(), pages_source.end())) + "\"";
    const size_t head_end = out.find("</head>");
    const std::string element =
        kElementStart + std::string("{\"blobs\":{") + json + "}" + source + "}" + kElementEnd + "\n";
    out.insert(head_end == std::string::npos ? 0 : head_end, element);
    return out;
}

std::string page_with_poster(const std::string& page, const std::string& frame_png) {
    const size_t img = page.find(kPosterStart);
    if (img == std::string::npos || frame_png.empty()) return page;
    const size_t from = img + std::strlen(kPosterStart), to = page.find('"', from);
    const std::string url = "data:image/png;base64," + base64(std::vector<uint8_t>(frame_png.begin(), frame_png.end()));
    return page.substr(0, from) + url + page.substr(to);
}

int write_page(const checker::Blobs& blobs, const std::string& assets_dir, const std::string& path) {
    const std::vector<std::string> places = page_places();
    std::string source;
    for (const std::string& place : places)
        if (std::filesystem::is_regular_file(place)) {
            source = place;
            break;
        }
    std::ifstream in(source, std::ios::binary);
    if (source.empty() || !in) {
        std::string where = places[0];
        for (size_t k = 1; k < places.size(); ++k) where += (k + 1 < places.size() ? ", at " : " nor at ") + places[k];
        report_error("--write-page: no page to start from at " + where +
                     " (build it with tools/dev web, or name one with RETRACE_PAGE=FILE)");
        return kUsageExit;
    }
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    const std::string pages_source =
        assets_dir.empty() ? "" : read_file((std::filesystem::path(assets_dir) / checker::kPagesSource).string());
    std::string text = page_with_assets(page, blobs, built_in_blobs(), pages_source);
    // The first look shows the frame of the set the page now carries,
    // whatever the page it started from showed (the build makes its own
    // page's so, too).
    const long frame = poster_frame(page);
    if (frame > 0) {
        const std::string png = draw_frame(frame, assets_dir);
        if (png.empty()) {
            report_error("--write-page: cannot draw frame " + std::to_string(frame) + " for the page's first look");
            return kHostFailureExit;
        }
        text = page_with_poster(text, png);
    }
    try {
        StagedFile out(path);
        if (!out.append(text.data(), text.size())) {
            report_error("--write-page: cannot write " + path + ": " + std::strerror(errno));
            return kHostFailureExit;
        }
        out.commit();
    } catch (const std::exception& e) {
        report_error(std::string("--write-page: ") + e.what());
        return kUsageExit;
    }
    put_linked_files_beside(text, source, path);
    return 0;
}

}  // namespace host
