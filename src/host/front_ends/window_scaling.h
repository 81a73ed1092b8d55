// Where and how the 320 x 400 picture lands in a window of a given size.
//
// The picture is meant to be seen at 4:3 (the VGA's 400 lines filled a 4:3
// monitor), so its pixels are 1.2 times as tall as wide. Every mode but
// `integer` fills the largest 4:3 rectangle in the middle of the window:
//   sharp    each picture pixel is first repeated a whole number of times
//            (at least as large as the rectangle), then the whole is reduced
//            smoothly to the rectangle: every pixel keeps an even share of
//            the output and only the rows and columns at its edges blend
//   nearest  every output pixel takes the nearest picture pixel (rows and
//            columns come out of unequal sizes when the scale is fractional)
//   smooth   bilinear from the picture straight to the rectangle
//   integer  the largest whole multiple per axis that fits, the pair of
//            multiples whose shape is nearest 4:3; black around it
#pragma once

#include "host/cli/cli.h"

namespace host {

struct Size {
    int w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

struct PictureLayout {
    Rect picture;            // where the picture goes in the window
    Size magnified;          // sharp: the whole-multiple picture; else 0 x 0
    bool smooth_to_picture;  // the last step to `picture` filters linearly
};

// The layout for `mode` in an output of `window` pixels. `max_texture` bounds
// the magnified picture (a renderer's largest texture).
PictureLayout layout_picture(Scaling mode, Size window, Size max_texture);

// The largest 4:3 rectangle in the middle of `window`.
Rect four_by_three(Size window);

}  // namespace host
