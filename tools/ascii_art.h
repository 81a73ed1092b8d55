// Reading the ASCII-art sources in assets/: the fonts, the emblem and the
// logo's mask. Lines starting with ';' are comments. A trailing CR (a file
// saved with DOS line ends) is dropped.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tool_io.h"

namespace ascii_art {

struct Line {
    int number;  // 1-based, in the file
    std::string text;
};

inline bool is_comment(const std::string& text) { return !text.empty() && text[0] == ';'; }

// Every line of the file, comments included; stops the tool when the file
// cannot be read.
inline std::vector<Line> read_lines(const std::string& tool, const std::string& path) {
    std::ifstream in(path);
    if (!in) tool::fail(tool, "cannot read " + path);
    std::vector<Line> lines;
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        lines.push_back({int(lines.size()) + 1, text});
    }
    return lines;
}

// The lines that are not comments: a picture, one line a row.
inline std::vector<Line> read_picture(const std::string& tool, const std::string& path) {
    std::vector<Line> rows;
    for (Line& line : read_lines(tool, path))
        if (!is_comment(line.text)) rows.push_back(line);
    return rows;
}

// A font source: blocks of a line "glyph C" (C the character itself, or the
// word "space") followed at once by `size` rows of `size` cells, '.' for
// empty. Blank lines and comments stand between the blocks. Every character
// of the font appears exactly once, in any order, and the space is empty.
struct FontFormat {
    std::string characters;  // the font's characters
    int size;                // rows of a glyph and cells of a row
    std::string cells;       // what a cell may be, '.' included
    std::string row_rule;    // said when a row breaks the rules, e.g. "a glyph row is 8 cells of '.' or '#'"
    bool top_row_empty;      // row 0 of every glyph must be empty
};

using Glyph = std::vector<std::string>;

// Stops the tool with FILE:LINE and the broken rule at the first fault.
inline std::map<char, Glyph> read_font(const std::string& tool, const std::string& path, const FontFormat& format) {
    const std::vector<Line> lines = read_lines(tool, path);
    const std::string empty_row(size_t(format.size), '.');
    const std::string rows = std::to_string(format.size);
    std::map<char, Glyph> glyphs;
    size_t i = 0;
    while (i < lines.size()) {
        const Line& header = lines[i++];
        if (header.text.empty() || is_comment(header.text)) continue;
        if (header.text.rfind("glyph ", 0) != 0)
            tool::fail_at(path, header.number, "expected \"glyph C\" (a glyph has " + rows + " rows)");
        const std::string name = header.text.substr(6);
        if (name != "space" && name.size() != 1)
            tool::fail_at(path, header.number, "a glyph is named by one character or \"space\"");
        const char c = name == "space" ? ' ' : name[0];
        if (format.characters.find(c) == std::string::npos)
            tool::fail_at(path, header.number, "the font has no such character: " + name);
        if (glyphs.count(c)) tool::fail_at(path, header.number, "the glyph is given twice: " + name);
        Glyph g;
        for (int r = 0; r < format.size; ++r) {
            if (i == lines.size() || lines[i].text.empty() || is_comment(lines[i].text))
                tool::fail_at(path, i == lines.size() ? header.number : lines[i].number,
                              "a glyph has " + rows + " rows, this one " + std::to_string(r));
            const Line& row = lines[i++];
            if (int(row.text.size()) != format.size || row.text.find_first_not_of(format.cells) != std::string::npos)
                tool::fail_at(path, row.number, format.row_rule);
            if (r == 0 && format.top_row_empty && row.text != empty_row)
                tool::fail_at(path, row.number, "glyph row 0 must be empty");
            g.push_back(row.text);
        }
        glyphs[c] = g;
    }
    const int end = int(lines.size());
    for (char c : format.characters)
        if (!glyphs.count(c)) tool::fail_at(path, end, std::string("no glyph for '") + c + "'");
    if (glyphs.count(' ') && glyphs[' '] != Glyph(size_t(format.size), empty_row))
        tool::fail_at(path, end, "the space must be empty");
    return glyphs;
}

}  // namespace ascii_art
