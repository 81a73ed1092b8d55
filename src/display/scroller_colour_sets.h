// The big scroller's six colour sets as stored: 4-bit red, green, blue of its
// seven colours (palette entries 153-159), set after set. One list for the
// program's ScrollerColourSets and for the big font's generator
// (tools/make_bigfont), which writes the cyan set into the font picture's
// colour map so that a viewer shows the glyphs as the intro first does. A
// brace list, so that the program's table can stay a plain array that is
// scaled in place.
#pragma once

// Colour 0 of every set is the strip background, so index 153 never moves.
#define RETRACE_SCROLLER_COLOUR_SETS                                                     \
    {                                                                                    \
        1,4,3, 15,14,15, 14,13,15, 11, 8,13,  9, 6,12,  7, 4,11,  4, 1,10, /* purple */  \
        1,4,3, 15,14,13, 13,11,10, 11, 8, 7,  9, 6, 5,  7, 4, 3,  5, 1, 0, /* red */     \
        1,4,3, 14,15,15, 11,13,13,  8,11,11,  6, 9, 9,  4, 7, 7,  1, 5, 5, /* cyan */    \
        1,4,3, 14,14,15, 11,13,14,  8,11,13,  6, 9,12,  4, 7,11,  1, 4,10, /* blue */    \
        1,4,3, 15,15,15, 13,13,13, 11,11,11,  9, 9, 9,  7, 7, 7,  5, 5, 5, /* grey */    \
        1,4,3,  1, 4, 3,  1, 4, 3,  1, 4, 3,  1, 4, 3,  1, 4, 3,  1, 4, 3, /* none */    \
    }
