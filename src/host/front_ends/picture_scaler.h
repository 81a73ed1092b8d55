// The window's picture scaled on the CPU, for a window whose renderer would
// scale on the CPU anyway (SDL's software renderer): every scaling mode drawn
// straight into the window's pixels, and only the lines that changed.
//
// A frame is taken as its indices and palette; of the picture lines whose
// colours differ from the last frame's (the new index in the new palette
// against the old index in the old one), only the columns from the first
// change to the last are drawn again, their colours looked up as they are
// drawn. No copy of the frame as colours is kept: at four bytes a pixel it
// would be half a megabyte that every frame goes through again. In the intro
// about a third of the 400 lines change from one frame to the next, over
// about 200 of their 320 columns: the work saved on every frame. A line is
// compared by its indices first: where they all stayed and none of the
// colours the line uses changed in the palette it is passed over; otherwise
// colours are compared only from the first column whose index or colour may
// have changed to the last.
//
// Each axis is scaled on its own by a table that gives every output line its
// two picture lines and how much of the second it takes (in 256ths): the
// same layout and blending as the modes in window_scaling.h describe. An
// output row is first one picture line or a blend of two, on the picture's
// 320 columns, then scaled across to the output's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/front_ends/window_scaling.h"
#include "pc/vga.h"

namespace host {

class PictureScaler {
public:
    explicit PictureScaler(Scaling mode);

    // A new frame: its colours, and which of its lines differ from those of
    // the frame taken before (until the next draw, changes add up).
    void take(const pc::Frame& frame);

    // Draws the last frame taken into `size` pixels of 32 bits each
    // (FFh << 24 | R << 16 | G << 8 | B), `pitch` bytes a row: only the rows
    // whose picture lines changed since the last draw, or everything (bars
    // included) when `everything` is set or the size is new. Returns the
    // rectangles drawn, in order from the top; none when nothing changed.
    std::vector<Rect> draw(uint32_t* pixels, size_t pitch, Size size, bool everything);

    // The indices one picture line uses, a bit each; not known for a line
    // whose indices changed in the last frame.
    struct Uses {
        std::array<uint64_t, 4> bits{};
        bool known = false;
    };

    // One output line's share of the picture along an axis: lines `a` and
    // `b`, and `weight` 256ths of `b` (0 when both are the same line).
    struct Tap {
        uint16_t a = 0, b = 0, weight = 0;
    };

    // The taps of the `shown` output lines for `lines` picture lines: each
    // picture line first repeated `magnify` times, then reduced (or widened)
    // to `shown` with a linear filter when `linear`, else the nearest line.
    static std::vector<Tap> taps(int lines, int shown, int magnify, bool linear);

private:
    // The columns of one picture line that changed, first to last (none
    // when first > last).
    struct Span {
        int first = 0, last = -1;
        bool empty() const { return first > last; }
        void add(const Span& s);
    };

    void lay_out(Size size);
    // The colours of picture line `line` over `columns` (at least), from its
    // indices and the palette.
    const uint32_t* colours_of(int line, const Span& columns);
    // The output columns that take from picture columns `s`.
    Span output_columns(const Span& s) const;

    Scaling mode_;
    // The last frame taken: its indices, its palette and, per line, which
    // indices it uses, so that a line whose indices stay and whose colours
    // did not change in the palette is passed over.
    std::vector<uint8_t> indices_;
    std::array<uint32_t, 256> palette_{};
    std::vector<Uses> uses_;
    std::vector<Span> changed_;  // per picture line, since the last draw

    // A draw's picture lines as colours, looked up where its rows take
    // from them; an output row takes from two neighbouring lines at most,
    // an odd and an even one, and the rows run down the picture, so each
    // line is looked up once a draw.
    struct LineColours {
        int line = -1;
        Span looked_up;
        std::array<uint32_t, pc::Frame::kWidth> colours;
    };
    std::array<LineColours, 2> lines_;

    Size size_;
    PictureLayout layout_{};
    std::vector<Tap> across_, down_;  // per output column / row of the picture
    // The part of the picture inside the window, in the picture's output
    // columns and rows.
    Span visible_columns_, visible_rows_;
    int repeat_ = 0;  // each column k times across, exactly; else 0
    // Per picture column, the first and last output columns that take from it.
    std::vector<int> first_output_, last_output_;
};

}  // namespace host
