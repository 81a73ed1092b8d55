// The scroller's state as a run begins with it: the start-up presets and the
// values that start at zero. The fixtures that step the scroller on its own
// start from here.
#pragma once

#include "control/start_up.h"
#include "effects/scroller.h"

inline void preset_scroller() {
    preset_effects();
    saved_scroll_speed = 0;
    scroll_pause_count = 0;
}
