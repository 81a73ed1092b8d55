/*
 * Turns a page source into the text the writer composes, and checks a ready-made page text by a
 * separate single pass. A source is split into pages of lines; the layout then gives each line its
 * start column from the ink of its glyphs, so that what is seen is centred and not the character
 * cells. Composing times, reading times and the final text are all worked out from those columns,
 * which is why an error in the layout ends the work before them.
 */
#include "checker/pages.h"

#include <cmath>
#include <cstdio>

#include "effects/text_writer.h"

namespace checker {

namespace {

constexpr int kScreenWidth = kPageWidth;
constexpr int kCell = kGlyphSize;
constexpr int kMarginCells = 1;
constexpr double kScreenCentre = (kScreenWidth - 1) / 2.0;  // between x = 159 and 160
constexpr double kCentringSlack = kCell / 2.0;
// The mode's frame rate: 25,175,000 dots / (800 x 449) a second.
constexpr double kFramesPerSecond = 25'175'000.0 / (800.0 * 449.0);
// The wipe-in and the buffer clear after it: 79 frames each, one per 4-pixel
// step.
constexpr int kSweepFrames = kPageWidth / 4 - 1;
// The text's line feeds count towards this too.
constexpr size_t kLongestText = 0xFFFF;  // the writer's position is 16 bits
// The small font picture: 320 pixels a row from byte 786.
constexpr size_t kFontRowBytes = 320;

enum class Kind { title, centred, body, empty };

// The text is kept without its "# " or "> " mark; source_column makes up for it, so a message
// about the first character of a title points at column 3.
struct Line {
    Kind kind;
    std::string text;
    int source_line;
    int source_column;  // where the text starts in the source line
    int column = 0;     // the first character cell, set by the layout
};

struct Page {
    std::vector<Line> lines;
    int source_line;  // where the page starts
};

// Starts with one page, so an empty source gives a page without lines, which the layout reports.
std::vector<Page> read_source(const std::string& source) {
    std::vector<Page> pages(1);
    pages[0].source_line = 1;
    int number = 0;
    size_t from = 0;
    while (from < source.size()) {
        size_t end = source.find('\n', from);
        if (end == std::string::npos) end = source.size();
        std::string t = source.substr(from, end - from);
        from = end + 1;
        ++number;
        // Has to go before the comparisons below, or "---" in a CRLF file would not be seen as a
        // page break.
        if (!t.empty() && t.back() == '\r') t.pop_back();
        // A ';' starts a comment in the first column alone. The line has been counted by now, so
        // later messages keep their line numbers.
        if (!t.empty() && t[0] == ';') continue;
        if (t == "---") {
            // The page starts on the line after the break.
            pages.push_back({{}, number + 1});
            continue;
        }
        // What has no mark stays body text; the blank belongs to the mark, so "#a" is body as
        // well.
        Line line{Kind::body, t, number, 1};
        if (t.empty()) {
            line.kind = Kind::empty;
        } else if (t.rfind("# ", 0) == 0) {
            line = {Kind::title, t.substr(2), number, 3};
        } else if (t.rfind("> ", 0) == 0) {
            line = {Kind::centred, t.substr(2), number, 3};
        }
        pages.back().lines.push_back(line);
    }
    // A `---` ends the page before it: after the last page it starts none.
    if (pages.size() > 1 && pages.back().lines.empty()) pages.pop_back();
    return pages;
}

// A character the font does not have gets a default Ink, without being added to the map.
Ink ink_of(const FontInk& ink, char c) {
    const auto it = ink.find(c);
    return it == ink.end() ? Ink{} : it->second;
}

// Screen x of the leftmost and rightmost ink of a text set at a column;
// false for a text without ink.
bool ink_extent(const FontInk& ink, const std::string& text, int column, int& left, int& right) {
    left = right = -1;
    for (size_t k = 0; k < text.size(); ++k) {
        const Ink i = ink_of(ink, text[k]);
        if (i.first < 0) continue;
        // Blanks without ink still take up a cell, so they move the characters after them.
        const int x = kCell * (column + int(k));
        if (left < 0) left = x + i.first;
        right = x + i.last;
    }
    return left >= 0;
}

// The column that centres the text's ink best.
int centring_column(const FontInk& ink, const std::string& text) {
    // Tries each column at which the text fits the screen and measures how far the middle of its
    // ink is from the screen's: ink from x = 100 to 219 has its middle at 159.5 and is off by 0.
    int best = 0;
    double best_error = 1e9;
    // A text wider than the screen gets no turn and so column 0, which the layout then refuses by
    // its margin test.
    for (int column = 0; column + int(text.size()) <= int(kTextColumns); ++column) {
        int left, right;
        if (!ink_extent(ink, text, column, left, right)) return 0;
        const double error = std::fabs((left + right) / 2.0 - kScreenCentre);
        // Of two columns equally far off, the left one stays.
        if (error < best_error) {
            best_error = error;
            best = column;
        }
    }
    return best;
}

// The writer's three codes are refused even if the font's map lists them, so a line of the source
// cannot end a line, a page or the text by itself.
bool in_small_font(char c) {
    return c != '\0' && std::string(SmallFontCharMap).find(c) != std::string::npos && c != char(kLineEnd) &&
           c != char(kPageEnd) && c != char(kTextEnd);
}

// Reports each bad character, not just the first, so one run shows them all.
bool check_characters(Report& report, const Line& line) {
    bool good = true;
    for (size_t k = 0; k < line.text.size(); ++k) {
        const char c = line.text[k];
        if (in_small_font(c)) continue;
        report.error_at(line.source_line, line.source_column + int(k),
                        (c >= 0x20 && c < 0x7F ? std::string("'") + c + "'" : "byte " + std::to_string(uint8_t(c))) +
                            " is not in the small font (lowercase letters, digits and marks; no capitals)");
        good = false;
    }
    return good;
}

// One column moves the ink by one cell, so the nearest column is within half a cell as long as
// there are columns on both sides of the centre. The error arises when blanks or the screen's edge
// keep the text from getting there.
void check_centred(Report& report, const FontInk& ink, const Line& line, int column) {
    int left, right;
    if (!ink_extent(ink, line.text, column, left, right)) return;
    const double off = (left + right) / 2.0 - kScreenCentre;
    if (std::fabs(off) > kCentringSlack) {
        char what[96];
        std::snprintf(what, sizeof what, "cannot be centred to within half a character (%.1f pixels off)", off);
        report.error_at(line.source_line, line.source_column, what);
    }
}

// Places every line of a page and checks the page's rules.
void lay_out(Report& report, const FontInk& ink, Page& page) {
    if (page.lines.empty()) {
        report.error_at(page.source_line, 1, "an empty page");
        return;
    }
    // Reported at the first line too many; the layout goes on to find other errors.
    if (page.lines.size() > kTextLines)
        report.error_at(page.lines[kTextLines].source_line, 1,
                        "a page has at most " + std::to_string(kTextLines) + " lines");
    // The body block: its widest line decides where all of them start.
    size_t widest = 0;
    // Points into page.lines, which must not grow or shrink until the last use below.
    const Line* widest_line = nullptr;
    for (const Line& l : page.lines)
        if (l.kind == Kind::body && l.text.size() > widest) {
            widest = l.text.size();
            widest_line = &l;
        }
    const int body_column = widest_line ? centring_column(ink, widest_line->text) : 0;
    for (Line& l : page.lines) {
        // A line with a bad character keeps column 0 and gets no further messages, as its ink is
        // not known in full.
        if (!check_characters(report, l) || l.kind == Kind::empty) continue;
        l.column = l.kind == Kind::body ? body_column : centring_column(ink, l.text);
        const int end = l.column + int(l.text.size());
        // A text of the greatest length fits at column 1 alone.
        if (l.column < kMarginCells || end > int(kTextColumns) - kMarginCells) {
            const int most = kTextColumns - 2 * kMarginCells;
            report.error_at(l.source_line, l.source_column + std::min(int(l.text.size()), most),
                            "too long: a line keeps one character free at each end (" + std::to_string(most) +
                                " characters at most, this one has " + std::to_string(l.text.size()) + ")");
            continue;
        }
        if (l.kind != Kind::body) check_centred(report, ink, l, l.column);
    }
    // The other body lines start at the same column and need not be centred, so the widest is
    // checked for the whole block.
    if (widest_line) check_centred(report, ink, *widest_line, body_column);
}

// A word is a run of lowercase letters and digits, so a mark inside splits it: "don't" counts as
// two.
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
    // The 1 is the page end. A line of 10 characters at column 5, an empty line and one of 4 at
    // column 3 take 1 + 15 + 1 + 0 + 1 + 7 = 25 frames.
    int frames = 1;
    for (size_t k = 0; k < page.lines.size(); ++k) {
        const Line& l = page.lines[k];
        if (l.kind != Kind::empty) frames += l.column + int(l.text.size());
        if (k + 1 < page.lines.size()) ++frames;
    }
    return frames;
}

// A page stays while the next one is composed, and the last is followed by the first again. With
// 262 frames of composing that makes 158 + 262 = 420 frames, about 6.0 s at 70.09 frames a second.
double seconds_shown(const std::vector<Page>& pages, size_t p) {
    return (2 * kSweepFrames + compose_frames(pages[(p + 1) % pages.size()])) / kFramesPerSecond;
}

void check_reading_time(Report& report, const std::vector<Page>& pages) {
    for (size_t p = 0; p < pages.size(); ++p) {
        const double seconds = seconds_shown(pages, p);
        // Rounded down: 12.9 words allow 12.
        const int allowed = int(seconds * kWordsPerSecond);
        if (words(pages[p]) > allowed) {
            char what[160];
            std::snprintf(what, sizeof what,
                          "too many words to read: %d in %.1f s on the screen (%d at most; a longer next page "
                          "gives more time)",
                          words(pages[p]), seconds, allowed);
            report.error_at(pages[p].source_line, 1, what);
        }
    }
}

// The columns become leading blanks, and an empty line gives its line end alone. The '\n' after
// each code just breaks the file into readable lines; check_page_text passes over it.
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

}  // namespace

FontInk small_font_ink(const std::vector<uint8_t>& font) {
    FontInk ink;
    for (int i = 0; i < kSmallFontGlyphs; ++i) {
        // Makes an entry even for a glyph without ink, such as a blank.
        Ink& g = ink[SmallFontCharMap[i]];
        // The sum is cut to 16 bits, so an offset past FFFFh wraps to the start.
        const size_t top_left = uint16_t(SmallFontGlyphTable[i] + kGlyphTableBias);
        for (size_t r = 0; r < kGlyphSize; ++r)
            for (int x = 0; x < kGlyphSize; ++x) {
                const size_t at = top_left + kFontRowBytes * r + size_t(x);
                // Pixels past the end of the font count as no ink, so a short picture is not read
                // beyond its bytes.
                if (at >= font.size() || font[at] == 0) continue;
                // Over all rows of the glyph, the smallest x with ink is kept as first and the
                // largest as last.
                if (g.first < 0 || x < g.first) g.first = x;
                if (x > g.last) g.last = x;
            }
    }
    return ink;
}

std::string typeset_pages(const std::string& source, const FontInk& ink, Report& report,
                          std::vector<PageSummary>* summary) {
    std::vector<Page> pages = read_source(source);
    for (Page& page : pages) lay_out(report, ink, page);
    if (report.has_errors()) return {};
    // Filled before the reading times are checked, so the caller has the figures even when a page
    // has too many words. Pages are added to what the vector already holds.
    if (summary)
        for (size_t p = 0; p < pages.size(); ++p)
            summary->push_back(
                {pages[p].source_line, words(pages[p]), seconds_shown(pages, p), compose_frames(pages[p])});
    check_reading_time(report, pages);
    if (report.has_errors()) return {};
    std::string text = typeset(pages);
    if (text.size() > kLongestText) {
        report.error("the pages come to " + std::to_string(text.size()) + " bytes, " +
                     std::to_string(text.size() - kLongestText) + " more than the writer's " +
                     std::to_string(kLongestText));
        return {};
    }
    return text;
}

void check_page_text(const std::string& text, Report& report) {
    if (text.size() > kLongestText) {
        report.error("the text is " + std::to_string(text.size()) + " bytes, " +
                     std::to_string(text.size() - kLongestText) + " more than the writer's " +
                     std::to_string(kLongestText));
        return;
    }
    // characters_on_page leaves out blanks, so a page of blanks alone counts as empty.
    int line = 1, column = 0, characters_on_page = 0;
    size_t page_start = 0;
    bool page_too_long = false;
    for (size_t k = 0; k < text.size(); ++k) {
        const uint8_t c = uint8_t(text[k]);
        // Line breaks of the file take no column and end no line; that is left to the codes.
        if (c == '\r' || c == '\n') continue;
        if (c == kTextEnd || c == kPageEnd) {
            if (characters_on_page == 0) report.error_in(text, page_start, "an empty page");
            // What follows the end code is not looked at.
            if (c == kTextEnd) return;
            line = 1;
            column = 0;
            characters_on_page = 0;
            page_start = k + 1;
            page_too_long = false;
        } else if (c == kLineEnd) {
            ++line;
            column = 0;
        } else if (!in_small_font(char(c))) {
            report.error_in(text, k,
                            (c >= 0x20 && c < 0x7F ? std::string("'") + char(c) + "'" : "byte " + std::to_string(c)) +
                                " is not in the small font; the codes are N (line end), M (page end), Z (end)");
        } else if (line > int(kTextLines)) {
            // One message a page is enough, however many characters follow.
            if (!page_too_long) report.error_in(text, k, "a page has at most " + std::to_string(kTextLines) + " lines");
            page_too_long = true;
        } else if (column == int(kTextColumns)) {
            report.error_in(text, k, "a line has at most " + std::to_string(kTextColumns) + " characters");
            // Going past the limit makes the test for equality fail for the rest of the line, so a
            // long line is reported once.
            ++column;
        } else {
            ++column;
            if (c != ' ') ++characters_on_page;
        }
    }
    // Reached when the loop runs out of text without an end code.
    report.error_in(text, text.size(), "no Z: the page text must end with Z");
}

}  // namespace checker
