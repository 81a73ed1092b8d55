// The logo in the bouncing upper area and the emblem at the bottom right.
#pragma once

#include <stdint.h>

constexpr uint8_t kLogoColourCount = 32;
constexpr uint8_t kEmblemColourCount = 6;
constexpr uint8_t kEmblemWidth = 24;  // the last column is always background
constexpr uint8_t kEmblemHeight = 5;

// 4-bit R, G, B, the asset set's (load_colour_tables copies them in);
// scaled in place by scale_logo_colours.
extern uint8_t LogoColours[kLogoColourCount * 3];
// 4-bit R, G, B, the asset set's as well; scaled on the way to the DAC.
extern uint8_t EmblemColours[kEmblemColourCount * 3];
// The emblem's pixels are the EmblemImage blob: palette indices (0 or
// 169-174), top row first.
constexpr uint8_t kEmblemColourIndex = 169;

// The logo's colours to the DAC's range, in place (once, at start-up).
void scale_logo_colours();
void set_logo_colours();
void draw_logo();
void draw_emblem();
