// The command: preflight, then the front end the command line chose.
#include "host/run.h"

#include "host/cli/preflight.h"
#include "host/front_ends/headless.h"
#include "host/front_ends/terminal.h"
#include "host/front_ends/window.h"
#include "host/maker/asset_dir.h"
#include "host/maker/write_exe.h"
#include "host/maker/write_page.h"
#include "host/session/session.h"
#include "platform/host/blobs.h"

namespace host {

int run_command(const Options& options) {
    const std::string problem = check_outputs(options);
    if (!problem.empty()) {
        report_error(problem);
        return kUsageExit;
    }
    static checker::AssetSet assets;  // the program's blobs for the whole run
    if (!options.assets_dir.empty()) {
        if (!load_asset_dir(options.assets_dir, assets)) return kUsageExit;
        door::use_blob_set(&assets.blobs);
    }
    if (!options.write_exe.empty() || !options.write_page.empty()) {
        const checker::Blobs blobs = options.assets_dir.empty() ? built_in_blobs() : assets.blobs;
        if (!options.write_exe.empty()) {
            const int code = write_exe(blobs, options.write_exe);
            if (code != 0) return code;
        }
        return options.write_page.empty() ? 0 : write_page(blobs, options.assets_dir, options.write_page);
    }
    switch (options.front_end) {
    case FrontEnd::headless: return run_headless(options);
    case FrontEnd::window: return run_window(options);
    case FrontEnd::terminal: return run_terminal(options);
    }
    return kUsageExit;
}

}  // namespace host
