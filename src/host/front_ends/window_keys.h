// The keys the window keeps for itself; every other key goes to the
// emulated keyboard.
//
// None of them is a key the intro or DOS habit gives a meaning: the intro
// listens for the space bar only, and DOS programs are ended with the space
// bar, Esc, Enter or Ctrl-C/Ctrl-Break, all of which still reach the
// program. Keys are matched by what is printed on them (SDL's key codes),
// so they sit where the user's layout puts them.
#pragma once

#include <SDL.h>

namespace host {

enum class HostKey { none, pause, step, screenshot, volume_down, volume_up, mute, fullscreen };

HostKey host_key(SDL_Keycode key, Uint16 modifiers);

}  // namespace host
