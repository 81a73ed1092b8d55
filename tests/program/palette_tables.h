// The colour tables as the program starts with them: load_colour_tables
// scales them in place, so tests that call it put them back first.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "display/palette.h"
#include "effects/dots.h"
#include "effects/logo.h"
#include "effects/text_writer.h"

namespace palette_tables {

struct Table {
    uint8_t* data;
    size_t size;
    std::vector<uint8_t> initial;
};

template <size_t N>
Table table(uint8_t (&a)[N]) {
    return Table{a, N, std::vector<uint8_t>(a, a + N)};
}

// Taken during static initialisation, before any test can have scaled them.
inline std::array<Table, 6>& all() {
    static std::array<Table, 6> tables{table(CycleTable),  table(scroller_colours), table(ScrollerColourSets),
                                       table(TextColours), table(DotColours),       table(LogoColours)};
    return tables;
}
inline const bool kTaken = (all(), true);

inline void restore() {
    for (Table& t : all()) std::copy(t.initial.begin(), t.initial.end(), t.data);
}

}  // namespace palette_tables
