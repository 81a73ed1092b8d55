// Typesets the text writer's pages: assets/pages_source.txt -> assets/pages.txt
//   make_pages SOURCE.txt FONT.txt PAGES.txt          write the pages
//   make_pages --check SOURCE.txt FONT.txt PAGES.txt  exit 1 unless PAGES.txt is what they give
//   make_pages --report SOURCE.txt FONT.txt           each page's words and time on screen
//
// The source's format and the page's rules are the asset checker's
// (src/checker/pages.h); FONT.txt is the small font's art, whose ink the
// centring is measured on.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../src/program/effects/text_writer.h"
#include "ascii_art.h"
#include "checker/pages.h"
#include "tool_io.h"

namespace {

const char* const kTool = "make_pages";

checker::FontInk read_ink(const std::string& path) {
    const ascii_art::FontFormat format = {SmallFontCharMap, kGlyphSize, ".#", "a glyph row is 8 cells of '.' or '#'",
                                          true};
    checker::FontInk ink;
    for (const auto& [c, glyph] : ascii_art::read_font(kTool, path, format)) {
        checker::Ink& i = ink[c];
        for (const std::string& row : glyph)
            for (int x = 0; x < kGlyphSize; ++x)
                if (row[size_t(x)] == '#') {
                    if (i.first < 0 || x < i.first) i.first = x;
                    if (x > i.last) i.last = x;
                }
    }
    return ink;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool check = mode == "--check", show = mode == "--report";
    if (!((argc == 4 && !check && !show) || (argc == 5 && check) || (argc == 4 && show))) {
        std::fprintf(stderr,
                     "usage: %s [--check] SOURCE.txt FONT.txt PAGES.txt\n"
                     "       %s --report SOURCE.txt FONT.txt\n",
                     kTool, kTool);
        return 2;
    }
    const int first = check || show ? 2 : 1;
    const std::string source = argv[first], font = argv[first + 1];
    const checker::FontInk ink = read_ink(font);
    std::ifstream in(source, std::ios::binary);
    if (!in) tool::fail(kTool, "cannot read " + source);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    checker::Report report(source);
    std::vector<checker::PageSummary> summary;
    const std::string pages = checker::typeset_pages(text, ink, report, &summary);
    for (const checker::Message& m : report.messages()) std::fprintf(stderr, "%s\n", checker::format(m).c_str());
    if (show) {
        for (size_t p = 0; p < summary.size(); ++p)
            std::printf("page %2zu (line %3d): %2d words, %.1f s on the screen, %d frames to compose\n", p + 1,
                        summary[p].source_line, summary[p].words, summary[p].seconds_shown, summary[p].compose_frames);
        return report.has_errors() ? 1 : 0;
    }
    if (report.has_errors()) return 1;
    return tool::finish({kTool, check, source, argv[first + 2]}, std::vector<uint8_t>(pages.begin(), pages.end()));
}
