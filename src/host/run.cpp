#include "host/run.h"

#include <cstdio>
#include <exception>

#include "control/intro.h"
#include "host/front_ends/headless.h"
#include "pc/door.h"
#include "host/cli/preflight.h"
#include "host/front_ends/terminal.h"
#include "host/front_ends/window.h"

namespace host {

void report_error(const std::string& message) { std::fprintf(stderr, "retrace: %s\n", message.c_str()); }

pc::MachineConfig machine_config(const Options& options) {
    pc::MachineConfig config;
    config.sound_card = options.sound;
    config.command_tail = options.command_tail;
    return config;
}

int run_program(pc::Machine& m) {
    pc::attach_door(&m);
    int code = kHostFailureExit;
    try {
        program_entry();
    } catch (const pc::ProgramExit& e) {
        code = e.code;
    } catch (const HostError& e) {
        report_error(e.what());
        code = e.exit_code;
    } catch (const pc::MachineFault& e) {
        report_error(std::string("the emulated PC stopped: ") + e.what());
    } catch (const std::exception& e) {
        report_error(e.what());
    }
    pc::attach_door(nullptr);
    return code;
}

int run_command(const Options& options) {
    const std::string problem = check_outputs(options);
    if (!problem.empty()) {
        report_error(problem);
        return kUsageExit;
    }
    switch (options.front_end) {
    case FrontEnd::headless:
        return run_headless(options);
    case FrontEnd::window:
        return run_window(options);
    case FrontEnd::terminal:
        return run_terminal(options);
    }
    return kUsageExit;
}

}  // namespace host
