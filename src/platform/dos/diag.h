// The diagnostic build's view of the door (RETRDIAG.EXE): it watches the
// frame loop through the two ports that mark it and reports at exit how many
// passes the loop made against how many vertical retraces went by.
#pragma once

#include "../hw.h"

namespace diag {

// The ports whose reads mark the frame loop: Input Status 1 (the retrace
// wait) and the keyboard data port (the exit test that ends a pass).
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint16_t kKeyboardData = 0x60;
constexpr bool watched(uint16_t port) { return port == kInputStatus1 || port == kKeyboardData; }

// A read of a watched port, with the value it got.
void port_read(uint16_t port, uint8_t value);
// Every INT the program makes, before it is made.
void before_interrupt(uint8_t vector, const hw::regs& r);

// A figure of the program's own that the report ends with, by the name the
// report gives it. The door knows nothing of the program's parts: the list
// is linked in beside it (bench/dos_diag_figures.cpp).
struct figure {
    const char* name;
    const uint8_t* value;
};
extern const figure kProgramFigures[];
extern const uint8_t kProgramFigureCount;

}  // namespace diag
