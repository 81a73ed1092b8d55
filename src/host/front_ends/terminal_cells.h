// The terminal's picture as character cells of two colours each (a half
// block: the upper colour over the lower), the escape sequences that turn
// what the terminal shows into the next picture (only the cells that
// changed, a colour code only when the colour changes, the shorter cursor
// move), and the budget that keeps their stream light enough for a remote
// terminal.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host {

struct CellColours {
    uint32_t top = 0, bottom = 0;  // 0xRRGGBB
    bool operator==(const CellColours&) const = default;
};

// The colours of a cell from the pixels under its upper and lower half
// (0xRRGGBB each). The cell's two most frequent colours stand for ink and
// background, every pixel counted with the nearer of them; a half in which at
// least a quarter of the pixels are the cell's rarer one takes that one (the
// mean of those pixels), else the commoner one, so a thin stroke keeps its
// full colour and the background beside it stays background. A half with a
// few rarer pixels but under a quarter (a dot, a stroke's edge) is their
// mean with the rest, as light spread over the half.
CellColours cell_colours(std::span<const uint32_t> upper, std::span<const uint32_t> lower);

// How many colours the terminal shows: 24-bit, or the 256 of xterm's
// palette (16 system colours, a 6 x 6 x 6 cube, 24 greys).
enum class ColourDepth { true_colour, palette_256 };
// The colour depth a terminal with these variables offers (COLORTERM=truecolor
// or 24bit: 24-bit; otherwise 256). `colorterm` may be null.
ColourDepth colour_depth(const char* colorterm);
// The index in xterm's 256 colours (cube or grey ramp, 16-255) nearest to
// `rgb`, and the colour an index stands for.
int palette_index(uint32_t rgb);
uint32_t palette_colour(int index);

class CellScreen {
public:
    explicit CellScreen(ColourDepth depth = ColourDepth::true_colour) : depth_(depth) {}

    // The picture is `width` x `height` cells with its top left cell at the
    // terminal's column `left` + 1, row `top` + 1; nothing of it is on the
    // terminal yet, and the terminal's colours and cursor are unknown.
    void reset(int left, int top, int width, int height);
    // Appends to `out` what changes the terminal from the cells drawn so
    // far to `cells` (width x height, row after row), which it then holds.
    void update(const std::vector<CellColours>& cells, std::string& out);

private:
    void move_to(int row, int col, std::string& out);
    void put(const CellColours& cell, std::string& out);
    void set_colours(uint32_t fg, uint32_t bg, std::string& out);
    void colour_parameters(const char* layer, uint32_t rgb, std::string& out) const;

    static constexpr uint32_t kUnknown = ~0u;
    ColourDepth depth_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::vector<CellColours> shown_;
    std::vector<bool> known_;
    uint32_t fg_ = kUnknown, bg_ = kUnknown;
    int cursor_row_ = -1, cursor_col_ = -1;  // in picture cells; -1 unknown
};

// Holds the stream to a terminal to kBytesPerSecond on average, counted in
// frames (so a run sends the same bytes however its host is loaded). A frame
// is drawn only while the budget is not overdrawn; one that overdraws it
// (the first picture, a busy scene) is paid back by the frames after it,
// which are then not drawn. Quiet scenes save up a frame's share at most.
class OutputBudget {
public:
    // 3.2 Mbit/s: at 70 frames a second a full picture of 160 x 60 cells
    // changes in about 5.7 K bytes a frame; a busy scene of the intro at that
    // size wants about 2.3 M bytes a second.
    static constexpr int64_t kBytesPerSecond = 400'000;

    // One frame of the VGA's has passed.
    void frame_passed();
    bool may_draw() const { return balance_ >= 0; }
    void spent(size_t bytes);

private:
    int64_t balance_ = 0;  // in bytes x the dot clock's Hz
};

}  // namespace host
