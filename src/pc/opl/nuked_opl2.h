// The card's YM3812 as Nuked OPL3 emulates it, with only what an OPL2 card
// can reach computed (see nuked_opl2.c). C, so nukedopl.c compiles as the C
// it is.
#ifndef RETRACE_PC_OPL_NUKED_OPL2_H
#define RETRACE_PC_OPL_NUKED_OPL2_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct opl2_chip opl2_chip;

// The chip's one rate: 14.31818 MHz / 288.
#define OPL2_SAMPLE_HZ 49716u
// Channels 0-8; 6, 7 and 8 make the rhythm section together and so are
// always computed together.
#define OPL2_ALL_CHANNELS 0x1ffu
#define OPL2_RHYTHM_CHANNELS 0x1c0u

// A chip just reset (as at power-on), or null when there is no memory.
opl2_chip* opl2_new(void);
void opl2_free(opl2_chip* chip);
// Register `reg` (00h-FFh, the card's only bank) becomes `value` from the
// next sample made on, through Nuked's own write buffer.
void opl2_write(opl2_chip* chip, uint8_t reg, uint8_t value);

// The next `frames` samples of the channels in `channels` (a set of bits,
// OPL2_RHYTHM_CHANNELS all or none), before the output's clipping: for each
// sample the left and the right sum (interleaved). Sums of disjoint sets of
// channels made from the same writes add up to the sum of their union; the
// chip's sample is that sum of all nine, clipped (opl2_clip).
void opl2_mix(opl2_chip* chip, unsigned channels, int32_t* sums, size_t frames);
int16_t opl2_clip(int32_t sum);

// Stock Nuked: every sample of both banks of the OPL3 made as its own
// stream function makes it. For comparison and measurement only.
void opl2_stock_generate(opl2_chip* chip, int16_t* out, size_t frames);

#ifdef __cplusplus
}
#endif

#endif
