// Typesets the text writer's pages: assets/pages_source.txt -> assets/pages.txt
//   make_pages SOURCE.txt FONT.txt PAGES.txt          write the pages
//   make_pages --check SOURCE.txt FONT.txt PAGES.txt  exit 1 unless PAGES.txt is what they give
//   make_pages --report SOURCE.txt FONT.txt           each page's words and time on screen
//
// The source holds the words and what kind of line each one is; this tool
// places them on the 40 x 6 page and refuses pages that break the layout:
//   # TEXT   a title, centred
//   > TEXT   a centred line
//   TEXT     a body line; the body lines of a page are set as one block,
//            left-aligned, the block centred on the page
//   (empty)  an empty line
//   ---      the end of a page (the last page ends with the file)
//   ; ...    a comment
// Centring is measured on the glyphs' ink (FONT.txt, the small font's art),
// since the glyphs do not fill their 8-pixel cells evenly.
//
// The rules:
//   - at most 6 lines a page, and every line keeps one empty character cell
//     at each end of the 40 (a margin of 8 pixels);
//   - a centred line's ink is centred on the screen to within half a
//     character (4 pixels), a body block's widest ink likewise;
//   - a page can be read while it is on the screen: from the first frame of
//     its wipe-in (which shows it line by line from the edges) until the
//     next page is composed (the buffer clear and one frame for each
//     character, line end and page end of the next page), which must allow
//     its words at kWordsPerSecond.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../src/effects/text_writer.h"
#include "ascii_art.h"
#include "tool_io.h"

namespace {

constexpr int kScreenWidth = kPageWidth;
constexpr int kCell = kGlyphSize;
constexpr int kMarginCells = 1;
constexpr double kScreenCentre = (kScreenWidth - 1) / 2.0;  // between x = 159 and 160
constexpr double kCentringSlack = kCell / 2.0;
// A comfortable pace for short lines read once: 240 words a minute.
constexpr double kWordsPerSecond = 4.0;
// The mode's frame rate: 25,175,000 dots / (800 x 449) a second.
constexpr double kFramesPerSecond = 25'175'000.0 / (800.0 * 449.0);
// The wipe-in and the buffer clear after it: 79 frames each, one per 4-pixel
// step.
constexpr int kSweepFrames = kPageWidth / 4 - 1;

const char* const kTool = "make_pages";

enum class Kind { title, centred, body, empty };

struct Line {
    Kind kind;
    std::string text;
    int source_line;
    int column = 0;  // the first character cell, set by the layout
};

struct Page {
    std::vector<Line> lines;
    int source_line;  // where the page starts
};

// Columns of ink of every glyph, from the font's art: first and last
// inked column, or -1 for a blank glyph.
struct Ink {
    int first = -1, last = -1;
};

std::map<char, Ink> read_ink(const std::string& path) {
    const ascii_art::FontFormat format = {SmallFontCharMap, kGlyphSize, ".#", "a glyph row is 8 cells of '.' or '#'",
                                          true};
    std::map<char, Ink> ink;
    for (const auto& [c, glyph] : ascii_art::read_font(kTool, path, format)) {
        Ink& i = ink[c];
        for (const std::string& row : glyph)
            for (int x = 0; x < kGlyphSize; ++x)
                if (row[size_t(x)] == '#') {
                    if (i.first < 0 || x < i.first) i.first = x;
                    if (x > i.last) i.last = x;
                }
    }
    return ink;
}

std::vector<Page> read_source(const std::string& path) {
    std::vector<Page> pages(1);
    pages[0].source_line = 1;
    for (const ascii_art::Line& l : ascii_art::read_lines(kTool, path)) {
        const std::string& t = l.text;
        if (ascii_art::is_comment(t)) continue;
        if (t == "---") {
            pages.push_back({{}, l.number + 1});
            continue;
        }
        Line line{Kind::body, t, l.number};
        if (t.empty()) {
            line.kind = Kind::empty;
        } else if (t.rfind("# ", 0) == 0) {
            line = {Kind::title, t.substr(2), l.number};
        } else if (t.rfind("> ", 0) == 0) {
            line = {Kind::centred, t.substr(2), l.number};
        }
        pages.back().lines.push_back(line);
    }
    return pages;
}

// Screen x of the leftmost and rightmost ink of a text set at a column;
// false for a text without ink.
bool ink_extent(const std::map<char, Ink>& ink, const std::string& text, int column, int& left, int& right) {
    left = right = -1;
    for (size_t k = 0; k < text.size(); ++k) {
        const Ink& i = ink.at(text[k]);
        if (i.first < 0) continue;
        const int x = kCell * (column + int(k));
        if (left < 0) left = x + i.first;
        right = x + i.last;
    }
    return left >= 0;
}

// The column that centres the text's ink best.
int centring_column(const std::map<char, Ink>& ink, const std::string& text) {
    int best = 0;
    double best_error = 1e9;
    for (int column = 0; column + int(text.size()) <= int(kTextColumns); ++column) {
        int left, right;
        if (!ink_extent(ink, text, column, left, right)) return 0;
        const double error = std::fabs((left + right) / 2.0 - kScreenCentre);
        if (error < best_error) {
            best_error = error;
            best = column;
        }
    }
    return best;
}

void check_characters(const std::string& path, const Line& line) {
    for (char c : line.text)
        if (std::string(SmallFontCharMap).find(c) == std::string::npos || c == char(kLineEnd) ||
            c == char(kPageEnd) || c == char(kTextEnd))
            tool::fail_at(path, line.source_line, std::string("'") + c + "' is not in the small font");
}

void check_centred(const std::string& path, const std::map<char, Ink>& ink, const std::string& text, int column,
                   int source_line) {
    int left, right;
    if (!ink_extent(ink, text, column, left, right)) return;
    const double off = (left + right) / 2.0 - kScreenCentre;
    if (std::fabs(off) > kCentringSlack)
        tool::fail_at(path, source_line,
                      "cannot be centred to within half a character (" + std::to_string(off) + " pixels off)");
}

// Places every line of a page and checks the page's rules.
void lay_out(const std::string& path, const std::map<char, Ink>& ink, Page& page) {
    if (page.lines.empty()) tool::fail_at(path, page.source_line, "an empty page");
    if (page.lines.size() > kTextLines)
        tool::fail_at(path, page.lines[kTextLines].source_line,
                      "a page has at most " + std::to_string(kTextLines) + " lines");
    // The body block: its widest line decides where all of them start.
    size_t widest = 0;
    const Line* widest_line = nullptr;
    for (const Line& l : page.lines)
        if (l.kind == Kind::body && l.text.size() > widest) {
            widest = l.text.size();
            widest_line = &l;
        }
    const int body_column = widest_line ? centring_column(ink, widest_line->text) : 0;
    for (Line& l : page.lines) {
        check_characters(path, l);
        if (l.kind == Kind::empty) continue;
        l.column = l.kind == Kind::body ? body_column : centring_column(ink, l.text);
        const int end = l.column + int(l.text.size());
        if (l.column < kMarginCells || end > int(kTextColumns) - kMarginCells)
            tool::fail_at(path, l.source_line,
                          "too long: a line keeps one character free at each end (" +
                              std::to_string(kTextColumns - 2 * kMarginCells) + " characters at most)");
        if (l.kind != Kind::body) check_centred(path, ink, l.text, l.column, l.source_line);
    }
    if (widest_line) check_centred(path, ink, widest_line->text, body_column, widest_line->source_line);
}

int words(const Page& page) {
    int n = 0;
    for (const Line& l : page.lines) {
        bool in_word = false;
        for (char c : l.text) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            if (letter && !in_word) ++n;
            in_word = letter;
        }
    }
    return n;
}

// Frames of composing: a frame for each character (leading blanks included),
// each line end and the page end.
int compose_frames(const Page& page) {
    int frames = 1;
    for (size_t k = 0; k < page.lines.size(); ++k) {
        const Line& l = page.lines[k];
        if (l.kind != Kind::empty) frames += l.column + int(l.text.size());
        if (k + 1 < page.lines.size()) ++frames;
    }
    return frames;
}

double seconds_shown(const std::vector<Page>& pages, size_t p) {
    return (2 * kSweepFrames + compose_frames(pages[(p + 1) % pages.size()])) / kFramesPerSecond;
}

void check_reading_time(const std::string& path, const std::vector<Page>& pages) {
    for (size_t p = 0; p < pages.size(); ++p) {
        const double seconds = seconds_shown(pages, p);
        const int allowed = int(seconds * kWordsPerSecond);
        if (words(pages[p]) > allowed)
            tool::fail_at(path, pages[p].source_line,
                          "too many words to read: " + std::to_string(words(pages[p])) + " in " +
                              std::to_string(seconds).substr(0, 4) + " s on the screen (" +
                              std::to_string(allowed) + " at most; a longer next page gives more time)");
    }
}

std::string typeset(const std::vector<Page>& pages) {
    std::string out;
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::vector<Line>& lines = pages[p].lines;
        for (size_t k = 0; k < lines.size(); ++k) {
            if (lines[k].kind != Kind::empty) out += std::string(size_t(lines[k].column), ' ') + lines[k].text;
            // Line ends between the lines; the page's last line ends with the page.
            if (k + 1 < lines.size()) out += std::string(1, char(kLineEnd)) + "\n";
        }
        out += std::string(1, char(p + 1 < pages.size() ? kPageEnd : kTextEnd)) + "\n";
    }
    return out;
}

void report(const std::vector<Page>& pages) {
    for (size_t p = 0; p < pages.size(); ++p)
        std::printf("page %2zu (line %3d): %2d words, %.1f s on the screen, %d frames to compose\n", p + 1,
                    pages[p].source_line, words(pages[p]), seconds_shown(pages, p), compose_frames(pages[p]));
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
    const std::map<char, Ink> ink = read_ink(font);
    std::vector<Page> pages = read_source(source);
    for (Page& page : pages) lay_out(source, ink, page);
    if (show) {
        report(pages);
        return 0;
    }
    check_reading_time(source, pages);
    const std::string text = typeset(pages);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    if (text.size() > 65535) tool::fail(kTool, "the pages are longer than 65,535 bytes");
    return tool::finish({kTool, check, source, argv[first + 2]}, bytes);
}
