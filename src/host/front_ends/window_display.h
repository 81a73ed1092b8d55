// Which SDL video drivers count as a display, and noticing when the display
// goes away in the middle of a run.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

// "" when `driver` (SDL's current video driver) shows a picture, or was
// asked for by name in SDL_VIDEODRIVER (`asked`, may be null); else why not.
// SDL falls back to drivers that draw into memory only (offscreen, dummy)
// when no real display can be reached.
std::string refuse_invisible_driver(const char* driver, const char* asked);

// Watches the window's X connection: when the X server goes away, Xlib's
// own handler would print several lines and end the process at once; this
// one lets the run go on, so it can end through the program's shutdown.
// Nothing to do for other drivers.
void watch_display(SDL_Window* window);
// True once the display has gone: no SDL video call may be made after that.
bool display_lost();

}  // namespace host
