// The song, tick by tick: order list, patterns, notes and effects turned into
// YM3812 register writes.
#include "song.h"

#include "opl.h"

namespace kit {

namespace {

// Instrument record bytes (the registers of the channel's two operators).
enum InstrumentByte : uint8_t {
    kCarrierCharacter,
    kModulatorCharacter,
    kCarrierLevel,
    kModulatorLevel,
    kCarrierAttackDecay,
    kModulatorAttackDecay,
    kCarrierSustainRelease,
    kModulatorSustainRelease,
    kFeedbackConnection,
    kCarrierWaveform,
    kModulatorWaveform,
    kFineTune,  // high nibble, added to the F-number
};

// Note bytes.
constexpr uint8_t kNoNote = 0x00;
constexpr uint8_t kLastNote = 96;            // 1-96: eight octaves
constexpr uint8_t kInstrumentChange = 0x80;  // bit 7: the effect byte is the instrument
constexpr uint8_t kInstrumentMask = 0x7F;

// Effect bytes: a command in the high nibble, its argument in the low one;
// command 0 takes the whole byte.
constexpr uint8_t kEffectPatternBreak = 0x01;
constexpr uint8_t kEffectFadeIn = 0x03;
constexpr uint8_t kEffectRhythmOn = 0x05;
constexpr uint8_t kEffectRhythmOff = 0x06;
constexpr uint8_t kCommandSlideUp = 0x1;
constexpr uint8_t kCommandSlideDown = 0x2;
constexpr uint8_t kCommandFeedback = 0x6;
constexpr uint8_t kCommandCarrierVolume = 0xA;
constexpr uint8_t kCommandModulatorVolume = 0xB;
constexpr uint8_t kCommandVolume = 0xC;
constexpr uint8_t kCommandPositionJump = 0xD;
constexpr uint8_t kCommandSpeed = 0xF;

// Order list entries.
constexpr uint8_t kOrderJump = 0x80;  // bit 7: jump to position (value - 80h)
constexpr uint8_t kOrderPositionMask = 0x7F;
constexpr uint8_t kLastJumpTarget = 48;  // targets of 49 or more restart the song

constexpr uint8_t kStartSpeed = 2;
constexpr uint8_t kFadeStart = 0x3E;  // total level, 6 bits (3Fh is silent)
constexpr uint8_t kFadeStep = 2;
constexpr uint8_t kVolumeScale = 4;  // a volume nibble in total-level steps
// A TL byte of the format has bit 7 flipped whenever bit 6 is set.
constexpr uint8_t kLevelFlipTest = 0x40;
constexpr uint8_t kLevelFlip = 0x80;

constexpr uint8_t kFirstDrumChannel = 6;
// BDh key bits of the drums on channels 6, 7, 8: bass drum, hi-hat, cymbal.
constexpr uint8_t kDrumBit[3] = {0x10, 0x01, 0x02};

constexpr uint8_t kBlockShift = 10;     // of the 16-bit block/F-number word
constexpr uint8_t kNotesPerBlock = 12;  // a block is an octave of semitones

// F-numbers of C to B in each block.
constexpr uint16_t FNumberTable[kNotesPerBlock] = {363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647, 686};

struct Channel {
    uint8_t instrument;
    uint8_t key;         // kKeyOn while a note sounds
    uint16_t frequency;  // block << 10 | F-number, slid by the slide effects
};

hw::far_ptr module;
uint16_t module_size;
Channel channels[kChannels];
uint8_t speed;
uint8_t countdown;
uint8_t row;
uint8_t position;
uint8_t pattern;
uint8_t fade_level;  // 0: no fade running
uint8_t rhythm_mode;
uint8_t rhythm_bits;  // BDh as last written by a drum
// Set by the row being played, acted on after it.
uint8_t jump_target;  // the song position a Dx effect asked for, 0 if none
uint8_t break_pattern;

uint8_t module_byte(uint32_t offset) { return offset < module_size ? hw::far_read8(module, uint16_t(offset)) : 0; }

uint8_t instrument_byte(uint8_t channel, uint8_t which) {
    return module_byte(uint32_t(channels[channel].instrument) * kInstrumentSize + which);
}

uint8_t level_byte(uint8_t channel, uint8_t which) {
    const uint8_t v = instrument_byte(channel, which);
    return (v & kLevelFlipTest) ? uint8_t(v ^ kLevelFlip) : v;
}

bool additive(uint8_t channel) { return instrument_byte(channel, kFeedbackConnection) & kConnectionAdditive; }

uint8_t modulator(uint8_t channel) { return kModulatorSlot[channel]; }
uint8_t carrier(uint8_t channel) { return uint8_t(kModulatorSlot[channel] + kCarrierDistance); }

void write_carrier_level(uint8_t channel, uint8_t level) {
    card_write(uint8_t(kRegLevel + carrier(channel)),
               uint8_t((level_byte(channel, kCarrierLevel) & kKeyScaleBits) | level));
}

void write_modulator_level(uint8_t channel, uint8_t level) {
    card_write(uint8_t(kRegLevel + modulator(channel)),
               uint8_t((level_byte(channel, kModulatorLevel) & kKeyScaleBits) | level));
}

void load_instrument(uint8_t channel, uint8_t instrument) {
    channels[channel].instrument = uint8_t(instrument & kInstrumentMask);
    const uint8_t m = modulator(channel);
    const uint8_t c = carrier(channel);
    card_write(uint8_t(kRegKeyBlock + channel), 0);
    card_write(uint8_t(kRegFeedback + channel), instrument_byte(channel, kFeedbackConnection));
    card_write(uint8_t(kRegCharacter + c), instrument_byte(channel, kCarrierCharacter));
    card_write(uint8_t(kRegCharacter + m), instrument_byte(channel, kModulatorCharacter));
    card_write(uint8_t(kRegAttackDecay + c), instrument_byte(channel, kCarrierAttackDecay));
    card_write(uint8_t(kRegAttackDecay + m), instrument_byte(channel, kModulatorAttackDecay));
    card_write(uint8_t(kRegSustainRelease + c), instrument_byte(channel, kCarrierSustainRelease));
    card_write(uint8_t(kRegSustainRelease + m), instrument_byte(channel, kModulatorSustainRelease));
    card_write(uint8_t(kRegWaveform + c), instrument_byte(channel, kCarrierWaveform));
    card_write(uint8_t(kRegWaveform + m), instrument_byte(channel, kModulatorWaveform));
    card_write(uint8_t(kRegLevel + c), level_byte(channel, kCarrierLevel));
    card_write(uint8_t(kRegLevel + m), level_byte(channel, kModulatorLevel));
}

void write_frequency(uint8_t channel) {
    const Channel& ch = channels[channel];
    card_write(uint8_t(kRegFnumLow + channel), uint8_t(ch.frequency));
    card_write(uint8_t(kRegKeyBlock + channel), uint8_t((ch.frequency >> 8) | ch.key));
}

void write_key_block(uint8_t channel) {
    const Channel& ch = channels[channel];
    card_write(uint8_t(kRegKeyBlock + channel), uint8_t((ch.frequency >> 8) | ch.key));
}

// Fade-in: the carrier (and the modulator of an additive voice, whose output
// is heard too) climbs from nearly silent to loud, a step a row.
void write_fade(uint8_t channel) {
    write_carrier_level(channel, fade_level);
    if (additive(channel)) {
        write_modulator_level(channel, fade_level);
    } else {
        card_write(uint8_t(kRegLevel + modulator(channel)), level_byte(channel, kModulatorLevel));
    }
}

void note_on(uint8_t channel, uint8_t note, int16_t slide) {
    Channel& ch = channels[channel];
    const uint8_t n = uint8_t(note - 1);
    const uint16_t fnumber = uint16_t(FNumberTable[n % kNotesPerBlock] + (instrument_byte(channel, kFineTune) >> 4));
    ch.frequency = uint16_t(((n / kNotesPerBlock) << kBlockShift | fnumber) + slide);
    card_write(uint8_t(kRegKeyBlock + channel), 0);
    if (rhythm_mode && channel >= kFirstDrumChannel) {
        // A drum sounds through its BDh bit; the channel itself stays keyed
        // off. The bit is cleared first so that the drum strikes anew.
        ch.key = 0;
        write_frequency(channel);
        const uint8_t bit = kDrumBit[channel - kFirstDrumChannel];
        card_write(kRegRhythm, uint8_t(rhythm_bits & ~bit));
        rhythm_bits = uint8_t(rhythm_bits | bit | kRhythmMode);
        card_write(kRegRhythm, rhythm_bits);
    } else {
        ch.key = kKeyOn;
        write_frequency(channel);
        // In rhythm mode every note restates the drums' register.
        if (rhythm_mode) card_write(kRegRhythm, rhythm_bits);
    }
}

// Plays one cell. An effect's register writes come before those of its note.
void play_cell(uint8_t channel, uint8_t note, uint8_t effect) {
    if (note & kInstrumentChange) {
        load_instrument(channel, effect);
        return;
    }
    const uint8_t command = effect >> 4;
    const uint8_t argument = effect & 0x0F;
    int16_t slide = 0;
    bool sliding = false;
    switch (command) {
    case 0:
        if (effect == kEffectPatternBreak) break_pattern = 1;
        if (effect == kEffectFadeIn) fade_level = kFadeStart;
        if (effect == kEffectRhythmOn) rhythm_mode = 1;
        if (effect == kEffectRhythmOff) rhythm_mode = 0;
        break;
    case kCommandSlideUp:
        slide = int16_t(argument);
        sliding = true;
        break;
    case kCommandSlideDown:
        slide = int16_t(-argument);
        sliding = true;
        break;
    case kCommandFeedback:
        card_write(uint8_t(kRegFeedback + channel),
                   uint8_t(argument << 1 | (instrument_byte(channel, kFeedbackConnection) & kConnectionAdditive)));
        break;
    case kCommandCarrierVolume: write_carrier_level(channel, uint8_t(argument * kVolumeScale)); break;
    case kCommandModulatorVolume: write_modulator_level(channel, uint8_t(argument * kVolumeScale)); break;
    case kCommandVolume:
        write_carrier_level(channel, uint8_t(argument * kVolumeScale));
        if (additive(channel)) write_modulator_level(channel, uint8_t(argument * kVolumeScale));
        break;
    case kCommandPositionJump: jump_target = uint8_t(argument + 1); break;
    case kCommandSpeed: speed = uint8_t(argument + 1); break;
    default: break;  // the format's other commands do nothing
    }
    Channel& ch = channels[channel];
    if (sliding && note == kNoNote) {
        ch.frequency = uint16_t(ch.frequency + slide);
        write_frequency(channel);
    } else if (sliding && note > kLastNote) {
        ch.frequency = uint16_t(ch.frequency + slide);
    }
    if (fade_level) write_fade(channel);
    if (note == kNoNote) return;
    if (note <= kLastNote) {
        note_on(channel, note, slide);
    } else {
        // A pause: the key comes off, block and F-number stay.
        ch.key = 0;
        write_key_block(channel);
    }
}

// Enters song position p at row 0. A jump entry is followed once; the entry
// it leads to is taken as a pattern number as it stands, and so is the entry
// at position 0 when a list without a jump starts again.
void enter_position(uint8_t p) {
    if (p >= kOrderListLength) p = 0;
    uint8_t entry = module_byte(kOrderListOffset + p);
    if (p != 0 && (entry & kOrderJump)) {
        p = entry & kOrderPositionMask;
        if (p > kLastJumpTarget) p = 0;
        entry = module_byte(kOrderListOffset + p);
    }
    position = p;
    pattern = entry;
    row = 0;
}

void play_row() {
    const uint32_t offset = kPatternsOffset + uint32_t(pattern) * kPatternSize + uint32_t(row) * kRowSize;
    jump_target = 0;
    break_pattern = 0;
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        const uint32_t cell = offset + uint32_t(channel) * kCellSize;
        play_cell(channel, module_byte(cell), module_byte(cell + 1));
    }
    if (fade_level) fade_level = uint8_t(fade_level - kFadeStep);
    if (jump_target) {
        enter_position(jump_target);
    } else if (break_pattern || row == kRowsPerPattern - 1) {
        enter_position(uint8_t(position + 1));
    } else {
        ++row;
    }
}

}  // namespace

void song_silence() {
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        card_write(uint8_t(kRegSustainRelease + modulator(channel)), kFastestRelease);
        card_write(uint8_t(kRegSustainRelease + carrier(channel)), kFastestRelease);
        channels[channel].key = 0;
        write_key_block(channel);
    }
    rhythm_bits = 0;
    card_write(kRegRhythm, 0);
}

void song_start(hw::far_ptr m, uint16_t size) {
    module = m;
    module_size = size;
    for (Channel& ch : channels) ch = Channel{0, 0, 0};
    song_silence();
    rhythm_mode = 0;
    fade_level = 0;
    speed = kStartSpeed;
    countdown = 1;  // the first tick plays row 0
    card_write(kRegWaveformSelect, kEnableWaveforms);
    card_write(kRegCsmKeySplit, kNoteSelect);
    card_write(kRegRhythm, 0);
    for (uint8_t channel = 0; channel < kChannels; ++channel) load_instrument(channel, channel);
    position = 0;
    pattern = module_byte(kOrderListOffset);  // position 0 holds a pattern
    row = 0;
}

void song_tick() {
    if (--countdown) return;
    play_row();
    countdown = speed;
}

}  // namespace kit
