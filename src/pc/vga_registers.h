// The register map of the emulated VGA: its ports, the index registers
// behind them and the bits that have a meaning here. vga.cpp (ports, CPU
// view of the planes), vga_scanout.cpp (the beam) and vga_modes.cpp (the
// BIOS mode set) all read their register numbers from here.
//
// Ports (colour addressing, Miscellaneous Output bit 0 = 1; with bit 0 clear
// the CRTC and Input Status 1 move to 3Bxh and 3D4h/3D5h/3DAh go dead):
//   3C0h  Attribute Controller address/data (flip-flop, reset by reading 3DAh);
//         address bits 0-4 = register, bit 5 = Palette Address Source (clear:
//         the screen shows the overscan colour and palette registers 00h-0Fh
//         may be written; set: normal display, 00h-0Fh are read-only).
//         Reading 3C0h gives the address register.
//   3C1h  Attribute Controller data read
//   3C2h  Miscellaneous Output write (Input Status 0 on read)
//   3CCh  Miscellaneous Output read
//   3C4h  Sequencer index (3 bits)  3C5h data
//   3C6h  DAC pixel mask (ANDed into every index entering the DAC)
//   3C7h  DAC read index (write) / DAC state (read: 0 after 3C8h, 3 after 3C7h)
//   3C8h  DAC write index
//   3C9h  DAC data: R, G, B, 6-bit values; a written triple reaches the DAC
//         entry when its third byte arrives, then the index advances
//   3CEh  Graphics Controller index (4 bits)  3CFh data
//   3D4h  CRT controller index (5 bits)  3D5h data
//   3DAh  Input Status 1 (read): bit 3 vertical retrace (lines 412-413),
//         bit 0 display disabled (dots 640-799 of a line and lines 400-448);
//         reading it puts the Attribute Controller flip-flop in the address
//         state
//
// Registers with a meaning here:
//   Sequencer  02h Map Mask (planes a CPU write reaches)
//              04h Memory Mode: bit 3 chain-4, bit 2 odd/even disable
//   Graphics   00h Set/Reset  01h Enable Set/Reset  02h Colour Compare
//              03h Data Rotate (bits 0-2 count, bits 3-4 logic function)
//              04h Read Map Select  05h Mode (bits 0-1 write mode, bit 3 read
//              mode, bit 4 host odd/even, bit 6 256-colour shift)
//              06h Miscellaneous (bit 0 graphics)  07h Colour Don't Care
//              08h Bit Mask
//   CRTC       01h Horizontal Display End (character clocks shown - 1)
//              07h Overflow (bit 1 VDE8, bit 4 LC8, bit 6 VDE9)
//              08h Preset Row Scan (bits 0-4) and byte panning (bits 5-6)
//              09h Maximum Scan Line: bits 0-4 scan lines per row - 1, bit 6
//              LC9, bit 7 scan doubling
//              0Ch/0Dh Start Address (latched at the start of line 412)
//              11h bit 7 write protection of 00h-07h (07h bit 4 excepted)
//              12h Vertical Display End  13h Offset (row pitch = 2 x Offset
//              address-counter units)
//              14h bit 6 double-word addressing (the address counter
//              reaches memory rotated left by 2), bit 5 count by 4
//              17h Mode Control: bit 0/1 row scan bit 0/1 on address bit
//              13/14 when clear, bit 3 count by 2, bit 5 address wrap
//              (word mode: counter bit 15, not 13, on address bit 0),
//              bit 6 byte mode (clear: word mode, counter rotated left by 1)
//              18h Line Compare (bits 0-7; 8 in 07h, 9 in 09h)
//   Attribute  00h-0Fh palette  10h Mode Control (bit 0 graphics, bit 5 pan
//              reset after line compare, bit 6 8-bit pixels, bit 7 P5/P4
//              from 14h)  11h overscan colour  12h colour plane enable
//              13h horizontal pixel panning  14h colour select
#pragma once

#include <cstdint>

namespace pc::vga_registers {

// ---------------------------------------------------------------- ports
constexpr uint16_t kAttributePort = 0x3C0;
constexpr uint16_t kAttributeReadPort = 0x3C1;
constexpr uint16_t kMiscWritePort = 0x3C2;  // Input Status 0 on read
constexpr uint16_t kSequencerIndexPort = 0x3C4;
constexpr uint16_t kSequencerDataPort = 0x3C5;
constexpr uint16_t kDacMaskPort = 0x3C6;
constexpr uint16_t kDacReadIndexPort = 0x3C7;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint16_t kMiscReadPort = 0x3CC;
constexpr uint16_t kGraphicsIndexPort = 0x3CE;
constexpr uint16_t kGraphicsDataPort = 0x3CF;
constexpr uint16_t kCrtcIndexPort = 0x3D4;
constexpr uint16_t kCrtcDataPort = 0x3D5;
constexpr uint16_t kInputStatus1Port = 0x3DA;
// The ranges the card decodes.
constexpr uint16_t kFirstPort = 0x3C0;
constexpr uint16_t kLastPort = 0x3CF;

// ---------------------------------------------------------------- Miscellaneous Output
constexpr uint8_t kColourAddressing = 0x01;  // bit 0: CRTC at 3Dxh

// ---------------------------------------------------------------- Input Status 1
constexpr uint8_t kStatusDisplayDisabled = 0x01;  // bit 0
constexpr uint8_t kStatusVerticalRetrace = 0x08;  // bit 3

// ---------------------------------------------------------------- Sequencer
constexpr uint8_t kSequencerIndexBits = 0x07;
constexpr uint8_t kSequencerRegisters = 5;
constexpr uint8_t kMapMask = 0x02;
constexpr uint8_t kMemoryMode = 0x04;
constexpr uint8_t kChain4 = 0x08;          // Memory Mode bit 3
constexpr uint8_t kOddEvenDisable = 0x04;  // Memory Mode bit 2

// ---------------------------------------------------------------- Graphics Controller
constexpr uint8_t kGraphicsIndexBits = 0x0F;
constexpr uint8_t kGraphicsRegisters = 9;
constexpr uint8_t kSetReset = 0x00;
constexpr uint8_t kEnableSetReset = 0x01;
constexpr uint8_t kColourCompare = 0x02;
constexpr uint8_t kDataRotate = 0x03;
constexpr uint8_t kReadMapSelect = 0x04;
constexpr uint8_t kGraphicsMode = 0x05;
constexpr uint8_t kColourDontCare = 0x07;
constexpr uint8_t kBitMask = 0x08;
constexpr uint8_t kWriteModeBits = 0x03;  // Mode bits 0-1
constexpr uint8_t kReadMode1 = 0x08;      // Mode bit 3
constexpr uint8_t kHostOddEven = 0x10;    // Mode bit 4
constexpr uint8_t kShift256 = 0x40;       // Mode bit 6

// ---------------------------------------------------------------- CRT controller
constexpr uint8_t kCrtcIndexBits = 0x1F;
constexpr uint8_t kCrtcRegisters = 25;
constexpr uint8_t kHorizontalDisplayEnd = 0x01;
constexpr uint8_t kOverflow = 0x07;
constexpr uint8_t kPresetRowScan = 0x08;
constexpr uint8_t kMaximumScanLine = 0x09;
constexpr uint8_t kStartAddressHigh = 0x0C;
constexpr uint8_t kStartAddressLow = 0x0D;
constexpr uint8_t kVerticalRetraceEnd = 0x11;
constexpr uint8_t kVerticalDisplayEnd = 0x12;
constexpr uint8_t kOffset = 0x13;
constexpr uint8_t kUnderlineLocation = 0x14;
constexpr uint8_t kModeControl = 0x17;
constexpr uint8_t kLineCompare = 0x18;
constexpr uint8_t kDisplayEndBit8 = 0x02;     // Overflow bit 1
constexpr uint8_t kLineCompareBit8 = 0x10;    // Overflow bit 4
constexpr uint8_t kDisplayEndBit9 = 0x40;     // Overflow bit 6
constexpr uint8_t kPresetRowScanBits = 0x1F;  // Preset Row Scan bits 0-4
constexpr uint8_t kScanLineBits = 0x1F;       // Maximum Scan Line bits 0-4
constexpr uint8_t kLineCompareBit9 = 0x40;    // Maximum Scan Line bit 6
constexpr uint8_t kScanDoubling = 0x80;       // Maximum Scan Line bit 7
constexpr uint8_t kWriteProtect = 0x80;       // Vertical Retrace End bit 7
constexpr uint8_t kLastProtected = 0x07;      // registers 00h-07h
constexpr uint8_t kCountBy4 = 0x20;           // Underline Location bit 5
constexpr uint8_t kDoubleWord = 0x40;         // Underline Location bit 6
constexpr uint8_t kNoRowScanOnBit13 = 0x01;   // Mode Control bit 0
constexpr uint8_t kNoRowScanOnBit14 = 0x02;   // Mode Control bit 1
constexpr uint8_t kCountBy2 = 0x08;           // Mode Control bit 3
constexpr uint8_t kAddressWrap = 0x20;        // Mode Control bit 5
constexpr uint8_t kByteMode = 0x40;           // Mode Control bit 6

// ---------------------------------------------------------------- Attribute Controller
constexpr uint8_t kAttributeAddressBits = 0x3F;  // register + Palette Address Source
constexpr uint8_t kAttributeIndexBits = 0x1F;
constexpr uint8_t kAttributeRegisters = 0x15;
constexpr uint8_t kPaletteAddressSource = 0x20;  // address bit 5
constexpr uint8_t kLastPaletteRegister = 0x0F;
constexpr uint8_t kPaletteBits = 0x3F;
constexpr uint8_t kAttributeMode = 0x10;
constexpr uint8_t kOverscanColour = 0x11;
constexpr uint8_t kColourPlaneEnable = 0x12;
constexpr uint8_t kPixelPanning = 0x13;
constexpr uint8_t kColourSelect = 0x14;
constexpr uint8_t kGraphicsOn = 0x01;       // Mode Control bit 0
constexpr uint8_t kPanResetAtSplit = 0x20;  // Mode Control bit 5
constexpr uint8_t kEightBitPixels = 0x40;   // Mode Control bit 6
constexpr uint8_t kP54FromSelect = 0x80;    // Mode Control bit 7

// ---------------------------------------------------------------- DAC
constexpr uint8_t kDacValueBits = 0x3F;  // 6-bit guns
constexpr uint16_t kDacBytes = 768;
constexpr uint8_t kDacStateWriting = 0x00;
constexpr uint8_t kDacStateReading = 0x03;

}  // namespace pc::vga_registers
