// The program's entry point and its run: start-up, frame loop, shutdown.
#pragma once

// Called by the platform's start-up code with the program segment prefix in
// place. Never returns: the program ends through DOS function 4Ch.
[[noreturn]] void program_entry();

[[noreturn]] void run_intro();
