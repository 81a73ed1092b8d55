// The page's maker (maker.js): the blobs the next run gets, the asset
// checker on the texts being edited, and RETRACE.EXE carrying them, all in
// the page's module as in the native retrace (--assets, --write-exe).
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>

#include "checker/pages.h"
#include "checker/scroll_script.h"
#include "checker/scroll_text.h"
#include "maker/exe_image.h"
#include "maker/pages_source.h"
#include "platform/host/blobs.h"

namespace {

// The set as made: the built-in blobs, with the page's files and the
// maker's texts in their place.
door::BlobSet& made_blobs() {
    static door::BlobSet set = [] {
        door::BlobSet s;
        for (int b = 0; b < door::kBlobCount; ++b) {
            const door::BlobBytes bytes = door::embedded_blob(hw::blob(b));
            s[size_t(b)].assign(bytes.data, bytes.data + bytes.size);
        }
        return s;
    }();
    return set;
}

// What the runs play: the made set, the scroll text perhaps from elsewhere
// than its start.
door::BlobSet& played_blobs() {
    static door::BlobSet set;
    return set;
}

std::string g_messages;
std::vector<uint8_t> g_exe;

// The readability warnings of the last scroll text checked without errors:
// the text, and once asked for, its check under way.
std::string g_readable_text;
std::unique_ptr<checker::ReadabilityCheck> g_readability;
std::string g_warnings;

std::string text_of(const char* data, int size) { return size > 0 ? std::string(data, size_t(size)) : std::string(); }

// The messages one a line, "LINE:COLUMN: what" (no file name: the panel says
// which text).
std::string lines_of(const checker::Report& report) {
    std::string lines;
    for (const checker::Message& m : report.messages()) {
        std::string line = checker::format(m);
        line.erase(0, line.rfind(": ", 0) == 0 ? 2 : line[0] == ':' ? 1 : 0);
        lines += line + "\n";
    }
    return lines;
}

}  // namespace

extern "C" {

// Gives blob `blob` (hw::blob's order) the page's bytes for the runs to come;
// the page checked them when it was written.
EMSCRIPTEN_KEEPALIVE void web_use_blob(int blob, const uint8_t* data, int size) {
    if (blob < 0 || blob >= door::kBlobCount || size < 0 || size > 0xFFFF) return;
    made_blobs()[size_t(blob)].assign(data, data + size);
    played_blobs() = made_blobs();
    door::use_blob_set(&played_blobs());
}

// Checks a text of the maker: kind 0 the scroll text (its codes and
// characters; web_maker_readability gives the warnings of how it reads),
// 1 the pages' source (layout and reading time).
// Returns the messages, one a line ("LINE:COLUMN: what"); a text without
// errors becomes the made set's.
EMSCRIPTEN_KEEPALIVE const char* web_maker_check(int kind, const char* data, int size) {
    const std::string text = text_of(data, size);
    checker::Report report("");
    hw::blob blob = hw::blob::ScrollText;
    std::string bytes = text;
    if (kind == 0) {
        checker::check_scroll_text(text, report);
        g_readability.reset();
        g_readable_text = report.has_errors() ? std::string() : text;
    } else {
        blob = hw::blob::PageText;
        bytes =
            checker::typeset_pages(text, checker::small_font_ink(made_blobs()[size_t(hw::blob::SmallFont)]), report);
    }
    g_messages = lines_of(report);
    if (!report.has_errors()) made_blobs()[size_t(blob)].assign(bytes.begin(), bytes.end());
    return g_messages.c_str();
}

// The readability warnings of the last scroll text web_maker_check passed,
// as retrace --assets gives them, worked out `frames` frames of the
// scroller at a time so that the page stays responsive: null while under
// way, then the warnings ("LINE:COLUMN: warning: what" lines, perhaps
// none), and the same again until the next check.
EMSCRIPTEN_KEEPALIVE const char* web_maker_readability(int frames) {
    if (!g_readability) {
        if (g_readable_text.empty()) return "";
        g_readability =
            std::make_unique<checker::ReadabilityCheck>(g_readable_text, made_blobs()[size_t(hw::blob::ColourTables)]);
        g_readable_text.clear();
        g_warnings.clear();
    }
    if (!g_readability->over()) {
        if (!g_readability->play(frames)) return nullptr;
        checker::Report report("");
        g_readability->report(report);
        g_warnings = lines_of(report);
    }
    return g_warnings.c_str();
}

// The next runs play the made set, the scroll text from byte `offset` (a
// place the scroller would reach: not inside a code) with the colour set,
// speed and direction the codes before it give, round to its end and on
// from its start.
EMSCRIPTEN_KEEPALIVE void web_maker_play_from(int offset) {
    played_blobs() = made_blobs();
    std::vector<uint8_t>& scroll = played_blobs()[size_t(hw::blob::ScrollText)];
    if (offset > 0) {
        const std::string played =
            scroll_script::played_from(std::string(scroll.begin(), scroll.end()), size_t(offset));
        scroll.assign(played.begin(), played.end());
    }
    door::use_blob_set(&played_blobs());
}

EMSCRIPTEN_KEEPALIVE const char* web_maker_pages_source() { return maker::built_in_pages_source(); }

// A made blob's bytes, for the page the maker writes.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_maker_blob(int blob) { return made_blobs()[size_t(blob)].data(); }
EMSCRIPTEN_KEEPALIVE int web_maker_blob_size(int blob) { return int(made_blobs()[size_t(blob)].size()); }

// RETRACE.EXE with the made set; its size (0 and the reason in the messages
// when it cannot be written).
EMSCRIPTEN_KEEPALIVE int web_maker_exe() {
    const maker::DosImage* image = maker::dos_image();
    g_messages = image ? maker::exe_misfit(made_blobs(), *image) : "the page was built without the DOS program";
    g_exe = g_messages.empty() ? maker::exe_bytes(made_blobs(), *image) : std::vector<uint8_t>();
    return int(g_exe.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* web_maker_exe_bytes() { return g_exe.data(); }
EMSCRIPTEN_KEEPALIVE const char* web_maker_messages() { return g_messages.c_str(); }

}  // extern "C"
