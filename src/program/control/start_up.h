// What start-up does before the first frame that the program's parts are
// tested from: their colour tables scaled and their state preset, each in one
// place, so that a test starts a part as a run starts it.
#pragma once

// Every colour table, the palette's and each effect's: those an asset set
// gives copied from the ColourTables blob (colour_tables.h), then all from
// their stored 4-bit intensities to the DAC's 6-bit values, in place. Once a
// run: a second call would scale the program's own tables again.
void load_colour_tables();

// The effects' state as the first frame finds it (what is not set here
// starts at zero).
void preset_effects();
