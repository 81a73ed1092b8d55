// Placeholder until the music lands: no card is ever found.
#include "music.h"

uint8_t music_enabled;

bool music_detect() { return false; }
void music_start() {}
void music_poll() {}
void music_stop() {}
