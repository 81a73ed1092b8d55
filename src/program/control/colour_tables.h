// The colours an asset set may change, as the ColourTables blob holds them:
// 4-bit red, green, blue, three bytes a colour, table after table in this
// order. load_colour_tables copies each table into its owner's array before
// the arrays are scaled. The rainbow (CycleTable) and the scroller's live
// colours, which start as the strip's background, are not among them: they
// are the program's own. The asset checker writes the blob in this layout
// (src/checker/colours.h).
#pragma once

#include <stdint.h>

#include "../display/palette.h"
#include "../effects/dots.h"
#include "../effects/logo.h"
#include "../effects/text_writer.h"

namespace colour_tables {

constexpr uint16_t kScrollerSets = 0;
constexpr uint16_t kText = kScrollerSets + kScrollerColourSetCount * kScrollerColourCount * 3;
constexpr uint16_t kDots = kText + kTextColourCount * 3;
constexpr uint16_t kLogo = kDots + kDotColourCount * 3;
constexpr uint16_t kEmblem = kLogo + kLogoColourCount * 3;
constexpr uint16_t kBytes = kEmblem + kEmblemColourCount * 3;

}  // namespace colour_tables
