// The text writer's pages: typesetting their source (assets/pages_source.txt)
// into the page text the writer reads (assets/pages.txt), with the rules of
// the 40 x 6 page, and the rules of a page text as the writer reads it.
//
// The source holds the words and what kind of line each one is:
//   # TEXT   a title, centred
//   > TEXT   a centred line
//   TEXT     a body line; the body lines of a page are set as one block,
//            left-aligned, the block centred on the page
//   (empty)  an empty line
//   ---      the end of a page (the last page ends with the file)
//   ; ...    a comment
// Centring is measured on the glyphs' ink, since the glyphs do not fill
// their 8-pixel cells evenly.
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
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "checker/message.h"

namespace checker {

// The first and last inked column of a glyph, or -1 for a blank glyph.
struct Ink {
    int first = -1, last = -1;
};
using FontInk = std::map<char, Ink>;

// The ink of every glyph of a small font picture (a file in the format of
// assets/smallfont.tga that check_small_font accepts).
FontInk small_font_ink(const std::vector<uint8_t>& font);

// A comfortable pace for short lines read once: 240 words a minute.
constexpr double kWordsPerSecond = 4.0;

struct PageSummary {
    int source_line;
    int words;
    double seconds_shown;
    int compose_frames;
};

// Sets the pages of `source`; returns the page text, or an empty string
// when the report has errors. `summary`, when given, gets each page's words
// and time on the screen.
std::string typeset_pages(const std::string& source, const FontInk& ink, Report& report,
                          std::vector<PageSummary>* summary = nullptr);

// The rules of a page text as the writer reads it: characters of the small
// font, at most 6 lines of 40, no empty page, the end code Z.
void check_page_text(const std::string& text, Report& report);

}  // namespace checker
