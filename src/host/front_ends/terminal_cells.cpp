// Turning one picture of half-block cells into the next on a terminal.
#include "host/front_ends/terminal_cells.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "pc/clock.h"

namespace host {

namespace {

constexpr char kUpperHalf[] = "\xE2\x96\x80";  // U+2580: foreground on top
constexpr char kLowerHalf[] = "\xE2\x96\x84";  // U+2584: foreground below
constexpr char kFullBlock[] = "\xE2\x96\x88";  // U+2588: foreground only

int channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

int distance(uint32_t a, uint32_t b) {
    const int dr = channel(a, 16) - channel(b, 16), dg = channel(a, 8) - channel(b, 8),
              db = channel(a, 0) - channel(b, 0);
    return dr * dr + dg * dg + db * db;
}

// The most frequent value of `sorted` other than `not_this`, and how often.
std::pair<uint32_t, int> most_frequent(const std::vector<uint32_t>& sorted, const uint32_t* not_this) {
    uint32_t best = 0;
    int best_count = 0;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
        if (int(j - i) > best_count && !(not_this && sorted[i] == *not_this)) {
            best = sorted[i];
            best_count = int(j - i);
        }
        i = j;
    }
    return {best, best_count};
}

struct Mean {
    uint32_t r = 0, g = 0, b = 0, n = 0;
    void add(uint32_t c) {
        r += uint32_t(channel(c, 16));
        g += uint32_t(channel(c, 8));
        b += uint32_t(channel(c, 0));
        ++n;
    }
    void add(const Mean& m) {
        r += m.r;
        g += m.g;
        b += m.b;
        n += m.n;
    }
    uint32_t colour() const { return n ? (r / n) << 16 | (g / n) << 8 | (b / n) : 0; }
};

// xterm's cube levels for 0-5, and its grey ramp (232-255): 8 + 10 k.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int nearest_level(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(kCubeLevels[size_t(i)] - v) < std::abs(kCubeLevels[size_t(best)] - v)) best = i;
    return best;
}

}  // namespace

CellColours cell_colours(std::span<const uint32_t> upper, std::span<const uint32_t> lower) {
    thread_local std::vector<uint32_t> sorted;
    sorted.assign(upper.begin(), upper.end());
    sorted.insert(sorted.end(), lower.begin(), lower.end());
    std::sort(sorted.begin(), sorted.end());
    const auto [common, common_count] = most_frequent(sorted, nullptr);
    const auto [rare, rare_count] = most_frequent(sorted, &common);
    if (rare_count == 0) return {common, common};
    const auto half = [&, common = common, rare = rare](std::span<const uint32_t> pixels) {
        Mean of_common, of_rare;
        for (const uint32_t p : pixels) (distance(p, rare) < distance(p, common) ? of_rare : of_common).add(p);
        if (4 * of_rare.n >= pixels.size()) return of_rare.colour();
        if (of_rare.n == 0) return of_common.colour();
        of_common.add(of_rare);
        return of_common.colour();
    };
    return {half(upper), half(lower)};
}

ColourDepth colour_depth(const char* colorterm) {
    if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
        return ColourDepth::true_colour;
    return ColourDepth::palette_256;
}

int palette_index(uint32_t rgb) {
    const int r = channel(rgb, 16), g = channel(rgb, 8), b = channel(rgb, 0);
    const int cube = 16 + 36 * nearest_level(r) + 6 * nearest_level(g) + nearest_level(b);
    // The grey ramp's step nearest the mean, against the cube's colour.
    const int grey_step = std::clamp(((r + g + b) / 3 - 8 + 5) / 10, 0, 23);
    const int grey = 232 + grey_step;
    return distance(rgb, palette_colour(grey)) < distance(rgb, palette_colour(cube)) ? grey : cube;
}

uint32_t palette_colour(int index) {
    if (index >= 232) {
        const uint32_t v = uint32_t(8 + 10 * (index - 232));
        return v << 16 | v << 8 | v;
    }
    const int i = index - 16;
    return uint32_t(kCubeLevels[size_t(i / 36)]) << 16 | uint32_t(kCubeLevels[size_t(i / 6 % 6)]) << 8 |
           uint32_t(kCubeLevels[size_t(i % 6)]);
}

// The parameters of a colour for `layer` (38 foreground, 48 background):
// 24-bit, or the palette's index.
void CellScreen::colour_parameters(const char* layer, uint32_t v, std::string& out) const {
    out += layer;
    if (depth_ == ColourDepth::palette_256) {
        out += ";5;";
        out += std::to_string(palette_index(v));
        return;
    }
    out += ";2;";
    out += std::to_string(v >> 16);
    out += ';';
    out += std::to_string((v >> 8) & 0xFF);
    out += ';';
    out += std::to_string(v & 0xFF);
}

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
    if (new_fg) colour_parameters("38", fg, out);
    if (new_fg && new_bg) out += ';';
    if (new_bg) colour_parameters("48", bg, out);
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
