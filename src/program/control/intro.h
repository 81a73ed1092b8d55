// The program's entry point and its run: start-up, frame loop, shutdown.
#pragma once

#include <stdint.h>

// Called by the platform's start-up code with the program segment prefix in
// place. Never returns: the program ends through DOS function 4Ch.
[[noreturn]] void program_entry();

// The line printed on a machine without a 386 or without a VGA (DOS's
// '$'-terminated form; the start-up code prints it too), and the exit code
// that follows it.
extern "C" const char retrace_machine_message[];
constexpr uint8_t kWrongMachineExitCode = 1;

[[noreturn]] void run_intro();
