// The logo's 32 colours (palette entries 121-152) as stored: 4-bit red,
// green, blue. One list for the program's LogoColours and for the logo's
// generator (tools/make_logo), which writes them into the picture's colour
// map so that a viewer shows what the intro shows. A brace list, so that the
// program's table can stay a plain array that is scaled in place.
#pragma once

// Dark green through grey-green to near white (122-135 carry the picture's
// values 1-14), then a few spare entries.
#define RETRACE_LOGO_COLOURS                                                                                           \
    {                                                                                                                  \
        0, 0, 0, 0, 4, 0, 0, 6, 3, 2, 5, 4, 4, 6, 5, 5, 7, 6, 6, 8, 7, 6, 9, 8, 7, 9, 9, 8, 10, 10, 9, 11, 11, 9, 12,  \
            12, 10, 13, 13, 11, 13, 14, 12, 14, 15, 14, 14, 15, 0, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, \
            15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,    \
            15, 15, 15, 15, 15, 15, 15, 15,                                                                            \
    }
