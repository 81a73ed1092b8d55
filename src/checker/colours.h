// The colours of an asset set (colours.txt): tables by name, one colour a
// line, in the 4-bit intensities the program stores and scales at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checker/message.h"

namespace checker {

// colours.txt: ';' starts a comment; a table starts with its name in
// brackets ([scroller], [text], [dots], [logo], [emblem]) and holds exactly
// its number of colours, each a line of red, green and blue, 0-15. Every
// table is there once, in any order. In [scroller] (six sets of seven)
// colour 0 of every set is the strip's background, 1 4 3, and set 5 is all
// background: the strip never changes colour and C5 makes the text vanish.
// Gives the ColourTables blob (control/colour_tables.h), empty when a rule is
// broken.
std::vector<uint8_t> colour_tables(const std::string& text, Report& report);

// The scroller's six colour sets of a ColourTables blob in the DAC's 6-bit
// range, as the fade steps through them.
std::vector<uint8_t> scroller_colour_sets(const std::vector<uint8_t>& colour_tables);

}  // namespace checker
