// Where the picture lands in a window of a given size, for each scaling mode.
#include "host/front_ends/window_scaling.h"

#include <algorithm>
#include <cmath>

#include "pc/vga.h"

namespace host {

namespace {

constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr int kColumns = pc::Frame::kWidth;
constexpr int kRows = pc::Frame::kHeight;

Rect centred(Size window, int w, int h) { return {(window.w - w) / 2, (window.h - h) / 2, w, h}; }

// The smallest whole multiple of `source` that is at least `shown`, held to
// `limit` (and at least 1).
int multiple_covering(int shown, int source, int limit) {
    const int k = (shown + source - 1) / source;
    return std::clamp(k, 1, std::max(1, limit / source));
}

// How far a w x h shape is from 4:3, as a ratio on a log scale.
double aspect_error(int w, int h) { return std::abs(std::log(double(w) * kAspectHeight / (double(h) * kAspectWidth))); }

Rect integer_rect(Size window) {
    const int max_x = std::max(1, window.w / kColumns), max_y = std::max(1, window.h / kRows);
    int best_x = 1, best_y = 1;
    for (int ky = 1; ky <= max_y; ++ky) {
        for (int kx = 1; kx <= max_x; ++kx) {
            const double e = aspect_error(kx * kColumns, ky * kRows);
            const double best = aspect_error(best_x * kColumns, best_y * kRows);
            // Nearer 4:3 wins; of two equally near, the larger.
            if (e < best - 1e-9 || (e < best + 1e-9 && kx * ky > best_x * best_y)) {
                best_x = kx;
                best_y = ky;
            }
        }
    }
    return centred(window, best_x * kColumns, best_y * kRows);
}

}  // namespace

Rect four_by_three(Size window) {
    if (window.w * kAspectHeight > window.h * kAspectWidth) {
        const int w = window.h * kAspectWidth / kAspectHeight;
        return centred(window, w, window.h);
    }
    return centred(window, window.w, window.w * kAspectHeight / kAspectWidth);
}

PictureLayout layout_picture(Scaling mode, Size window, Size max_texture) {
    window.w = std::max(1, window.w);
    window.h = std::max(1, window.h);
    PictureLayout layout{four_by_three(window), {}, false};
    switch (mode) {
    case Scaling::nearest: break;
    case Scaling::smooth: layout.smooth_to_picture = true; break;
    case Scaling::integer: layout.picture = integer_rect(window); break;
    case Scaling::sharp: {
        const int kx = multiple_covering(layout.picture.w, kColumns, max_texture.w);
        const int ky = multiple_covering(layout.picture.h, kRows, max_texture.h);
        layout.magnified = {kx * kColumns, ky * kRows};
        layout.smooth_to_picture = true;
        break;
    }
    }
    return layout;
}

}  // namespace host
