// retrace: the intro on an emulated PC, in a window or headless.
#include <cstdio>
#include <string>
#include <vector>

#include "host/cli/cli.h"
#include "host/run.h"
#include "host/session.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    const host::ParsedCommandLine parsed = host::parse_command_line(args);
    if (!parsed.error.empty()) {
        host::report_error(parsed.error + " (see retrace --help)");
        return host::kUsageExit;
    }
    if (parsed.options.help) {
        std::fputs(host::usage_text().c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::fputs(host::version_text().c_str(), stdout);
        return 0;
    }
    return host::run_command(parsed.options);
}
