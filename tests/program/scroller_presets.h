#pragma once

#include "display/palette.h"
#include "effects/scroller.h"

// The scroller's start-up presets and initial values, as a run begins with
// them: the fixtures that step the scroller on its own start from here.
inline void preset_scroller() {
    scroll_position = 0;
    glyph_frame_count = 0;
    scroll_speed = 1;
    scroll_direction = scroll_direction_code::toward_left;
    saved_scroll_speed = 0;
    scroll_pause_count = 0;
    scroller_colour_set = 2;
}
