// One run of the program on an emulated PC, and the choice of front end.
#pragma once

#include <stdexcept>
#include <string>

#include "host/cli/cli.h"
#include "pc/machine.h"

namespace host {

// A failure of the host that ends the run with its own exit code (thrown from
// a machine callback, through the program, to run_program).
struct HostError : std::runtime_error {
    HostError(const std::string& message, int code) : std::runtime_error(message), exit_code(code) {}
    int exit_code;
};

// The machine a command line asks for.
pc::MachineConfig machine_config(const Options& options);

// Runs the program on `m` (its callbacks set by the caller) until it
// terminates; returns its exit code. Host failures are reported on stderr: a
// HostError gives its own code, anything else (an output that fails, a
// machine fault) kHostFailureExit.
int run_program(pc::Machine& m);

// The whole command: preflight, front end, exit code.
int run_command(const Options& options);

// Prints "retrace: <message>" as one line on stderr.
void report_error(const std::string& message);

}  // namespace host
