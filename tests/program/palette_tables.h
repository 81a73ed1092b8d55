// The colour tables as the program starts with them: load_colour_tables
// scales them in place, so tests that call it put them back first. The
// program's own tables (the rainbow, the scroller's live colours) start as
// compiled; the others as the built-in ColourTables blob stores them, which
// load_colour_tables copies in.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "control/colour_tables.h"
#include "display/palette.h"
#include "effects/dots.h"
#include "effects/logo.h"
#include "effects/text_writer.h"
#include "platform/host/blobs.h"

namespace palette_tables {

struct Table {
    uint8_t* data;
    size_t size;
    std::vector<uint8_t> initial;
    bool scaled = true;  // by load_colour_tables; the emblem's go to the DAC unscaled
};

template <size_t N>
Table table(uint8_t (&a)[N]) {
    return Table{a, N, std::vector<uint8_t>(a, a + N)};
}

// The bytes of the built-in ColourTables blob from `offset` on.
template <size_t N>
Table from_blob(uint8_t (&a)[N], uint16_t offset, bool scaled = true) {
    const door::BlobBytes blob = door::embedded_blob(hw::blob::ColourTables);
    return Table{a, N, std::vector<uint8_t>(blob.data + offset, blob.data + offset + N), scaled};
}

// Taken during static initialisation, before any test can have scaled them.
inline std::array<Table, 7>& all() {
    static std::array<Table, 7> tables{table(CycleTable),
                                       table(scroller_colours),
                                       from_blob(ScrollerColourSets, colour_tables::kScrollerSets),
                                       from_blob(TextColours, colour_tables::kText),
                                       from_blob(DotColours, colour_tables::kDots),
                                       from_blob(LogoColours, colour_tables::kLogo),
                                       from_blob(EmblemColours, colour_tables::kEmblem, false)};
    return tables;
}
inline const bool kTaken = (all(), true);

inline void restore() {
    for (Table& t : all()) std::copy(t.initial.begin(), t.initial.end(), t.data);
}

}  // namespace palette_tables
