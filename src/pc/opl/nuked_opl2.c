// Nuked OPL3, from AdPlug's source as Debian ships it (its nukedopl.c,
// compiled here unchanged), driven as the AdLib card's YM3812.
//
// An OPL3 is two banks of an OPL2: bank 0 (slots 0-17, channels 0-8, ports
// 388h/389h) and bank 1 (slots 18-35, channels 9-17, ports 38Ah/38Bh), whose
// register 105h bit 0 switches the OPL3's own features on (4-op channels
// through 104h, stereo, more waveforms). The card decodes only 388h/389h, so
// every write reaches bank 0: register indices are one byte, and 104h/105h
// and bank 1 are out of its reach. Bank 1 then stays as reset: its envelopes
// off at full attenuation and its phases at 0, each of its slots outputs 0
// every sample and adds 0 to both sums; OPL3 mode stays off, so every
// channel goes to both outputs (C0h's output bits ignored) and no 4-op pair
// joins two channels. Nothing bank 0 computes reads bank 1. The loop below
// is Nuked's sample step with bank 1 left out, in the same order, so the
// samples are the same bit for bit (the tests compare it with the stock step
// on the built-in music, the fuzz corpus and random register streams).
//
// Channels share only what the chip's sample counter drives (the envelope
// clock, tremolo, vibrato) and the noise generator (read by the rhythm
// section, channels 6-8, alone); each channel's slots read only their own
// channel's. So any set of channels can be made on a chip of its own that
// is given every write: the sums of the sets add up to the whole chip's sum
// before the one clip at the output.
#include "pc/opl/nuked_opl2.h"

// nukedopl.c's external names, made private to this unit so that it can sit
// beside a linked AdPlug library (the tests' oracle links one).
#define OPL3_Generate opl2_nuked_Generate
#define OPL3_GenerateResampled opl2_nuked_GenerateResampled
#define OPL3_Reset opl2_nuked_Reset
#define OPL3_WriteReg opl2_nuked_WriteReg
#define OPL3_WriteRegBuffered opl2_nuked_WriteRegBuffered
#define OPL3_GenerateStream opl2_nuked_GenerateStream
#define envelope_gen opl2_nuked_envelope_gen
#include "nukedopl.c"

enum { kSlotsPerBank = 18, kFirstRhythmChannel = 6 };

struct opl2_chip {
    opl3_chip nuked;
    Bit32s right_before;  // the right sum of the step before the last
    int started;          // the first output is made
};

opl2_chip* opl2_new(void) {
    opl2_chip* chip = (opl2_chip*)calloc(1, sizeof(opl2_chip));
    if (chip) OPL3_Reset(&chip->nuked, OPL2_SAMPLE_HZ);
    return chip;
}

void opl2_free(opl2_chip* chip) { free(chip); }

void opl2_write(opl2_chip* chip, uint8_t reg, uint8_t value) { OPL3_WriteRegBuffered(&chip->nuked, reg, value); }

int16_t opl2_clip(int32_t sum) { return OPL3_ClipSample(sum); }

void opl2_stock_generate(opl2_chip* chip, int16_t* out, size_t frames) {
    OPL3_GenerateStream(&chip->nuked, out, (Bit32u)frames);
}

// A slot's envelope and waveform: Nuked calls them through tables of
// functions. Natively those calls cost nothing that shows; in WebAssembly
// each is an indirect call the compiler cannot inline, 36 a sample. There
// the envelope's generator and the sine (waveform 0, most voices') are called
// directly and the slot's step is inlined, which takes a fifth off the
// page's machine (docs/performance.md); natively the same measured slower
// (GCC no longer inlines the larger step), so Nuked's own functions stay.
// Either way it is Nuked's code, in the same order (tests/web/node_run_test.py
// holds the page's samples to the native build's).
#if defined(__wasm__)
// OPL3_EnvelopeCalc, the generator of the envelope's state called by a switch.
static void envelope_calc(opl3_slot* slot) {
    Bit8u rate_h, rate_l;
    Bit8u inc = 0;
    rate_h = slot->eg_rate >> 2;
    rate_l = slot->eg_rate & 3;
    if (eg_incsh[rate_h] > 0) {
        if ((slot->chip->timer & ((1 << eg_incsh[rate_h]) - 1)) == 0) {
            inc = eg_incstep[eg_incdesc[rate_h]][rate_l][((slot->chip->timer) >> eg_incsh[rate_h]) & 0x07];
        }
    } else {
        inc = eg_incstep[eg_incdesc[rate_h]][rate_l][slot->chip->timer & 0x07] << (-eg_incsh[rate_h]);
    }
    slot->eg_inc = inc;
    slot->eg_out = slot->eg_rout + (slot->reg_tl << 2) + (slot->eg_ksl >> kslshift[slot->reg_ksl]) + *slot->trem;
    switch (slot->eg_gen) {
    case envelope_gen_num_off: OPL3_EnvelopeGenOff(slot); break;
    case envelope_gen_num_attack: OPL3_EnvelopeGenAttack(slot); break;
    case envelope_gen_num_decay: OPL3_EnvelopeGenDecay(slot); break;
    case envelope_gen_num_sustain: OPL3_EnvelopeGenSustain(slot); break;
    case envelope_gen_num_release: OPL3_EnvelopeGenRelease(slot); break;
    }
}

// OPL3_SlotGenerate, the sine called directly, the other waveforms (a
// switch over all eight measured no faster) through Nuked's table.
static void slot_generate(opl3_slot* slot) {
    const Bit16u phase = (Bit16u)(slot->pg_phase >> 9) + *slot->mod;
    if (slot->reg_wf == 0) {
        slot->out = OPL3_EnvelopeCalcSin0(phase, slot->eg_out);
    } else {
        slot->out = envelope_sin[slot->reg_wf](phase, slot->eg_out);
    }
}
#define STEP_SLOT_INLINE inline __attribute__((always_inline))
#else
#define envelope_calc OPL3_EnvelopeCalc
#define slot_generate OPL3_SlotGenerate
#define STEP_SLOT_INLINE
#endif

// A slot's feedback, phase and envelope for this sample.
static STEP_SLOT_INLINE void step_slot(opl3_slot* slot) {
    OPL3_SlotCalcFB(slot);
    OPL3_PhaseGenerate(slot);
    envelope_calc(slot);
}

// A channel's output as the mixer adds it to the left (cha) or right (chb).
static Bit16s channel_out(const opl3_channel* channel, Bit16u side) {
    Bit16s accm = 0;
    for (int i = 0; i < 4; i++) accm += *channel->out[i];
    return (Bit16s)(accm & side);
}

// One step of the chip: the channels in `channels` computed, their left sum
// as the mixer takes it before the rhythm channels' second slots and their
// right sum after, then what the sample counter drives and the writes due.
static void step(opl3_chip* chip, unsigned channels, Bit32s* left, Bit32s* right) {
    Bit32s l = 0, r = 0;
    for (int c = 0; c < kFirstRhythmChannel; c++) {
        if (!(channels & (1u << c))) continue;
        opl3_channel* channel = &chip->channel[c];
        for (int s = 0; s < 2; s++) {
            step_slot(channel->slots[s]);
            slot_generate(channel->slots[s]);
        }
        l += channel_out(channel, channel->cha);
        r += channel_out(channel, channel->chb);
    }
    if (channels & OPL2_RHYTHM_CHANNELS) {
        // Slots 12-14 (the first of channels 6-8), the left sum, slots 15-17.
        for (int s = 12; s < 15; s++) step_slot(&chip->slot[s]);
        if (chip->rhy & 0x20) {
            OPL3_GenerateRhythm1(chip);
        } else {
            for (int s = 12; s < 15; s++) slot_generate(&chip->slot[s]);
        }
        for (int c = kFirstRhythmChannel; c < 9; c++) l += channel_out(&chip->channel[c], chip->channel[c].cha);
        for (int s = 15; s < kSlotsPerBank; s++) step_slot(&chip->slot[s]);
        if (chip->rhy & 0x20) {
            OPL3_GenerateRhythm2(chip);
        } else {
            for (int s = 15; s < kSlotsPerBank; s++) slot_generate(&chip->slot[s]);
        }
        for (int c = kFirstRhythmChannel; c < 9; c++) r += channel_out(&chip->channel[c], chip->channel[c].chb);
    }
    *left = l;
    *right = r;

    OPL3_NoiseGenerate(chip);
    if ((chip->timer & 0x3f) == 0x3f) chip->tremolopos = (chip->tremolopos + 1) % 210;
    if (chip->tremolopos < 105) {
        chip->tremolo = chip->tremolopos >> chip->tremoloshift;
    } else {
        chip->tremolo = (210 - chip->tremolopos) >> chip->tremoloshift;
    }
    if ((chip->timer & 0x3ff) == 0x3ff) chip->vibpos = (chip->vibpos + 1) & 7;
    chip->timer++;
    // The buffered writes whose time has come (a write takes effect a couple
    // of samples after the one before it, as the chip needs time between
    // writes).
    while (chip->writebuf[chip->writebuf_cur].time <= chip->writebuf_samplecnt &&
           (chip->writebuf[chip->writebuf_cur].reg & 0x200)) {
        opl3_writebuf* w = &chip->writebuf[chip->writebuf_cur];
        w->reg &= 0x1ff;
        OPL3_WriteReg(chip, w->reg, w->data);
        chip->writebuf_cur = (chip->writebuf_cur + 1) % OPL_WRITEBUF_SIZE;
    }
    chip->writebuf_samplecnt++;
}

// At the chip's own rate the stream's resampler passes each step's sample on
// one output later: output n is step n - 1's left sum and the right sum of
// the step before it, and the first output comes before any step (0, as is
// every sum not yet made). Nuked's `mixbuff` holds the last step's sums.
void opl2_mix(opl2_chip* chip, unsigned channels, int32_t* sums, size_t frames) {
    opl3_chip* nuked = &chip->nuked;
    for (size_t i = 0; i < frames; i++) {
        sums[2 * i] = nuked->mixbuff[0];
        sums[2 * i + 1] = chip->right_before;
        if (!chip->started) {
            chip->started = 1;
            continue;
        }
        chip->right_before = nuked->mixbuff[1];
        step(nuked, channels, &nuked->mixbuff[0], &nuked->mixbuff[1]);
    }
}
