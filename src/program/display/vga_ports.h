// VGA ports and register indices the intro programs.
#pragma once

#include <stdint.h>

namespace vga {

constexpr uint16_t kAttributeController = 0x3C0;  // address/data, flip-flop
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kGraphicsData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus1 = 0x3DA;

// Input Status 1 bits.
constexpr uint8_t kVerticalRetrace = 0x08;

// Sequencer registers.
constexpr uint8_t kMapMask = 0x02;
constexpr uint8_t kMemoryMode = 0x04;

// Graphics Controller registers.
constexpr uint8_t kReadMapSelect = 0x04;
constexpr uint8_t kGraphicsMode = 0x05;
constexpr uint8_t kMiscellaneous = 0x06;

// CRT controller registers.
constexpr uint8_t kHorizontalRetraceStart = 0x04;
constexpr uint8_t kOverflow = 0x07;
constexpr uint8_t kMaximumScanLine = 0x09;
constexpr uint8_t kStartAddressHigh = 0x0C;
constexpr uint8_t kStartAddressLow = 0x0D;
constexpr uint8_t kVerticalRetraceEnd = 0x11;
constexpr uint8_t kUnderlineLocation = 0x14;
constexpr uint8_t kModeControl = 0x17;
constexpr uint8_t kLineCompare = 0x18;

// Attribute Controller address register: Palette Address Source.
constexpr uint8_t kPaletteAddressSource = 0x20;

// One plane row of the 320-pixel planar mode.
constexpr uint16_t kRowBytes = 80;

}  // namespace vga
