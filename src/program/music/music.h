// The program's side of the music: the card is asked for once, and when it
// answers the built-in module plays, advanced by the frame loop's poll.
#pragma once

#include <stdint.h>

extern uint8_t music_enabled;

// True when a card answered.
bool music_detect();
void music_start();
// A per-frame operation of the frame loop, with a C name: the timing build
// (RETRTIME.EXE) wraps it by that name at link time (cmake/dos.cmake).
extern "C" void music_poll();
void music_stop();
