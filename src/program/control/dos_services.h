// The DOS and BIOS services the program calls.
#pragma once

#include <stdint.h>

constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint8_t kBiosVideoInterrupt = 0x10;

constexpr uint8_t kDosPrintString = 0x09;
constexpr uint8_t kDosFlushKeyboard = 0x0C;
constexpr uint8_t kDosResizeBlock = 0x4A;
constexpr uint8_t kDosTerminate = 0x4C;

constexpr uint8_t kVideoMode13h = 0x13;
constexpr uint8_t kVideoModeText = 0x03;

void set_video_mode(uint8_t mode);
[[noreturn]] void terminate(uint8_t return_code);
