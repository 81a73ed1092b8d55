// The program's side of the music: the card is asked for once, and when it
// answers the built-in module plays, advanced by the frame loop's poll.
#pragma once

#include <stdint.h>

extern uint8_t music_enabled;

// True when a card answered.
bool music_detect();
void music_start();
void music_poll();
void music_stop();
