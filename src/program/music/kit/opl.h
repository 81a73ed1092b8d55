// The AdLib card as the kit reaches it: a YM3812 behind an index/status port
// (base) and a data port (base + 1). Every register write waits as a real
// YM3812 needs, 3.3 us after the index and 23 us after the data, counted in
// status reads; the detection times a read on this machine (about 1 us on the
// ISA bus, less in an emulator) and sets the counts from it.
#pragma once

#include <stdint.h>

namespace kit {

// The base the detection found (388h for the AdLib card itself, 2x8h for the
// AdLib-compatible ports of other cards). Zero until a card answered.
extern uint16_t card_base;

uint8_t card_status();
void card_write(uint8_t reg, uint8_t value);

// Status reads after an index write and after a data write. Until a read has
// been timed they are the most the kit ever waits: the counts for a read of
// about 1 us.
extern uint8_t reads_after_index;
extern uint8_t reads_after_data;
constexpr uint8_t kMostReadsAfterIndex = 6;
constexpr uint8_t kMostReadsAfterData = 35;

// `reads` status reads in a row: the wait after a register write, and the
// detection's timing sample, so that the sample times the wait's own loop.
void wait_status_reads(uint8_t reads);

// How many status reads one timing sample takes.
constexpr uint8_t kTimedReads = 200;
// Sets both counts from the PIT clocks (1 / 1,193,182 s) that kTimedReads
// status reads took: the fewest reads that last the chip's time with a
// quarter to spare, at least 1 and at most the counts above. A sample too
// short to measure (0 clocks) tells nothing about the time a read takes, and
// leaves the most.
void set_write_wait(uint16_t clocks);

// Register groups of the YM3812. A channel's operators are two slots of the
// operator registers; the per-channel registers add the channel number.
constexpr uint8_t kRegWaveformSelect = 0x01;
constexpr uint8_t kRegTimer1 = 0x02;
constexpr uint8_t kRegTimerControl = 0x04;
constexpr uint8_t kRegCsmKeySplit = 0x08;
constexpr uint8_t kRegCharacter = 0x20;  // AM/VIB/EG/KSR/MULT
constexpr uint8_t kRegLevel = 0x40;      // KSL/TL
constexpr uint8_t kRegAttackDecay = 0x60;
constexpr uint8_t kRegSustainRelease = 0x80;
constexpr uint8_t kRegFnumLow = 0xA0;
constexpr uint8_t kRegKeyBlock = 0xB0;  // key-on, block, F-number bits 8-9
constexpr uint8_t kRegRhythm = 0xBD;
constexpr uint8_t kRegFeedback = 0xC0;  // feedback, connection
constexpr uint8_t kRegWaveform = 0xE0;

constexpr uint8_t kChannels = 9;
constexpr uint8_t kKeyOn = 0x20;               // Bx bit 5
constexpr uint8_t kEnableWaveforms = 0x20;     // 01h bit 5
constexpr uint8_t kNoteSelect = 0x80;          // 08h bit 7
constexpr uint8_t kRhythmMode = 0x20;          // BDh bit 5
constexpr uint8_t kFastestRelease = 0x0F;      // sustain level 0, release rate 15
constexpr uint8_t kConnectionAdditive = 0x01;  // C0h bit 0
constexpr uint8_t kKeyScaleBits = 0xC0;        // 40h bits 6-7

// The modulator's slot offset of each channel; the carrier is 3 slots on.
constexpr uint8_t kModulatorSlot[kChannels] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
constexpr uint8_t kCarrierDistance = 3;

}  // namespace kit
