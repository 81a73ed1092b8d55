// The diagnostic build's view of the door (RETRDIAG.EXE): it watches the
// frame loop through the ports it reads and reports at exit how many passes
// the loop made against how many vertical retraces went by.
#pragma once

#include "../hw.h"

namespace diag {

// Every IN the program makes, with the value it got.
void port_read(uint16_t port, uint8_t value);
// Every INT the program makes, before it is made.
void before_interrupt(uint8_t vector, const hw::regs& r);

}  // namespace diag
