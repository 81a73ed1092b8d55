// The keys the window keeps for itself, and their line in --help.
#include "host/front_ends/window_keys.h"

#include "host/front_ends/window_keys_help.h"

namespace host {

const char kHostKeysHelp[] =
    "  Pause or P              pause and resume (picture and sound together)\n"
    "  . (period)              while paused: one frame on\n"
    "  F12 or PrtScr           screenshot: retrace-NNNN.png in the current\n"
    "                          folder, 8-bit indexed like --png, its pixels'\n"
    "                          shape stored so viewers show it at 4:3; the\n"
    "                          title names it for a few seconds\n"
    "  - and + (or keypad)     volume down and up; M mutes and unmutes\n"
    "  F11 or Alt+Enter        fullscreen on and off\n";

HostKey host_key(SDL_Keycode key, Uint16 modifiers) {
    const bool alt = modifiers & KMOD_ALT;
    // With Ctrl, Alt or the logo key held a key is the user's to the program
    // (Ctrl-P, Alt-M), Alt+Enter excepted; Shift is allowed, as + needs it
    // on many layouts.
    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt) return HostKey::fullscreen;
    if (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return HostKey::none;
    switch (key) {
    case SDLK_PAUSE:
    case SDLK_p: return HostKey::pause;
    case SDLK_PERIOD: return HostKey::step;
    case SDLK_F12:
    case SDLK_PRINTSCREEN: return HostKey::screenshot;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return HostKey::volume_down;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return HostKey::volume_up;
    case SDLK_m: return HostKey::mute;
    case SDLK_F11: return HostKey::fullscreen;
    default: return HostKey::none;
    }
}

}  // namespace host
