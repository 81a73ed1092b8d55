// retrace: the intro on an emulated PC, in a window or headless.
#include <string>
#include <vector>

#include "host/cli/cli.h"
#include "host/run.h"
#include "host/session/session.h"
#include "host/standard_streams.h"

int main(int argc, char** argv) {
    host::open_closed_standard_descriptors();
    const std::vector<std::string> args(argv, argv + argc);
    const host::ParsedCommandLine parsed = host::parse_command_line(args);
    if (!parsed.error.empty()) {
        host::report_error(parsed.error + " (see retrace --help)");
        return host::kUsageExit;
    }
    if (parsed.options.help) {
        const std::string usage = host::usage_text();
        host::write_standard_output(usage.data(), usage.size());
        return host::finish_standard_output(0);
    }
    if (parsed.options.version) {
        const std::string version = host::version_text();
        host::write_standard_output(version.data(), version.size());
        return host::finish_standard_output(0);
    }
    return host::finish_standard_output(host::run_command(parsed.options));
}
