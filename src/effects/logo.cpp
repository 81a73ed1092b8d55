// Placeholder until the logo and emblem land.
#include "logo.h"

void set_logo_colours() {}
void draw_logo() {}
void draw_emblem() {}
