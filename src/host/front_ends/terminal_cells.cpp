// Turning one picture of half-block cells into the next on a terminal.
#include "host/front_ends/terminal_cells.h"

#include <algorithm>

#include "pc/clock.h"

namespace host {

namespace {

constexpr char kUpperHalf[] = "\xE2\x96\x80";  // U+2580: foreground on top
constexpr char kLowerHalf[] = "\xE2\x96\x84";  // U+2584: foreground below
constexpr char kFullBlock[] = "\xE2\x96\x88";  // U+2588: foreground only

// The parameters of a 24-bit colour for `layer` (38 foreground, 48
// background).
void colour_parameters(std::string& out, const char* layer, uint32_t v) {
    out += layer;
    out += ";2;";
    out += std::to_string(v >> 16);
    out += ';';
    out += std::to_string((v >> 8) & 0xFF);
    out += ';';
    out += std::to_string(v & 0xFF);
}

}  // namespace

void CellScreen::reset(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    shown_.assign(size_t(width) * size_t(height), CellColours{});
    known_.assign(shown_.size(), false);
    fg_ = bg_ = kUnknown;
    cursor_row_ = cursor_col_ = -1;
}

void CellScreen::move_to(int row, int col, std::string& out) {
    if (row == cursor_row_ && col == cursor_col_) return;
    if (row == cursor_row_ && cursor_col_ >= 0 && col > cursor_col_) {
        // Forward on the same row: shorter than naming the place.
        out += "\x1b[";
        if (col - cursor_col_ > 1) out += std::to_string(col - cursor_col_);
        out += 'C';
    } else {
        out += "\x1b[" + std::to_string(top_ + row + 1) + ";" + std::to_string(left_ + col + 1) + "H";
    }
    cursor_row_ = row;
    cursor_col_ = col;
}

// A cell of one colour is a blank on the background or a full block in the
// foreground; a cell of two is the upper or the lower half block, whichever
// needs fewer colour changes.
void CellScreen::put(const CellColours& cell, std::string& out) {
    if (cell.top == cell.bottom) {
        if (bg_ == cell.top) {
            out += ' ';
        } else if (fg_ == cell.top) {
            out += kFullBlock;
        } else {
            set_colours(fg_, cell.top, out);
            out += ' ';
        }
        return;
    }
    const int upper_cost = (fg_ != cell.top) + (bg_ != cell.bottom);
    const int lower_cost = (fg_ != cell.bottom) + (bg_ != cell.top);
    const bool lower = lower_cost < upper_cost;
    const uint32_t fg = lower ? cell.bottom : cell.top, bg = lower ? cell.top : cell.bottom;
    set_colours(fg, bg, out);
    out += lower ? kLowerHalf : kUpperHalf;
}

// One code for whichever of the two colours changes.
void CellScreen::set_colours(uint32_t fg, uint32_t bg, std::string& out) {
    const bool new_fg = fg != fg_, new_bg = bg != bg_;
    if (!new_fg && !new_bg) return;
    out += "\x1b[";
    if (new_fg) colour_parameters(out, "38", fg);
    if (new_fg && new_bg) out += ';';
    if (new_bg) colour_parameters(out, "48", bg);
    out += 'm';
    fg_ = fg;
    bg_ = bg;
}

void CellScreen::update(const std::vector<CellColours>& cells, std::string& out) {
    for (int r = 0; r < height_; ++r) {
        for (int c = 0; c < width_; ++c) {
            const size_t i = size_t(r) * size_t(width_) + size_t(c);
            if (known_[i] && shown_[i] == cells[i]) continue;
            move_to(r, c, out);
            put(cells[i], out);
            shown_[i] = cells[i];
            known_[i] = true;
            // (Past the picture's last column, even waiting to wrap at the
            // terminal's edge, the cursor is left only for another row.)
            cursor_col_ = c + 1;
        }
    }
}

void OutputBudget::frame_passed() {
    const int64_t share = kBytesPerSecond * int64_t(pc::kDotsPerFrame);
    balance_ = std::min(balance_ + share, share);
}

void OutputBudget::spent(size_t bytes) { balance_ -= int64_t(bytes) * int64_t(pc::kDotClockHz); }

}  // namespace host
