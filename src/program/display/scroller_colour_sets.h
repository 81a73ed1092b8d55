// The big scroller's six colour sets as stored: 4-bit red, green, blue of its
// seven colours (palette entries 153-159), set after set. One list for the
// program's ScrollerColourSets and for the big font's generator
// (tools/make_bigfont), which writes the cyan set into the font picture's
// colour map so that a viewer shows the glyphs as the intro first does. A
// brace list, so that the program's table can stay a plain array that is
// scaled in place.
#pragma once

// Colour 0 of every set is the strip background, so index 153 never moves.
// Colours 3 and 4 are the glyphs' faces and carry the set's hue (the red's
// are (15,5,4) and (13,3,2): red, not copper); colours 5 and 6, the right and
// lower edges, stay apart from the dark green of the strip in hue, so no
// glyph's edge melts into it.
#define RETRACE_SCROLLER_COLOUR_SETS                                                              \
    {                                                                                             \
        1, 4, 3, 15, 14, 15, 14, 12, 15, 12, 8, 14, 10, 6, 13, 8, 4, 11, 6, 2, 10,   /* purple */ \
            1, 4, 3, 15, 13, 12, 15, 9, 8, 15, 5, 4, 13, 3, 2, 10, 2, 1, 7, 1, 0,    /* red */    \
            1, 4, 3, 13, 15, 15, 9, 14, 15, 5, 12, 13, 3, 10, 12, 2, 8, 10, 2, 6, 9, /* cyan */   \
            1, 4, 3, 13, 14, 15, 9, 11, 15, 6, 8, 15, 4, 6, 13, 3, 4, 11, 2, 2, 9,   /* blue */   \
            1, 4, 3, 15, 15, 15, 13, 13, 13, 11, 11, 11, 9, 9, 9, 7, 7, 7, 5, 5, 5,  /* grey */   \
            1, 4, 3, 1, 4, 3, 1, 4, 3, 1, 4, 3, 1, 4, 3, 1, 4, 3, 1, 4, 3,           /* none */   \
    }
