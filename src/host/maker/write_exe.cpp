/*
 * Writes the DOS program with a set's assets in it, in three gates: the image must be built in,
 * the assets must fit it, and the bytes must reach the disk. Each failure reports its reason and
 * returns its own exit code.
 */
#include "host/maker/write_exe.h"

#include <cerrno>
#include <cstring>

#include "host/cli/cli.h"
#include "host/outputs/staged_file.h"
#include "host/session/session.h"
#include "maker/exe_image.h"

namespace host {

int write_exe(const checker::Blobs& blobs, const std::string& path) {
    const maker::DosImage* image = maker::dos_image();
    if (!image) {
        report_error("--write-exe: this retrace was built without the DOS program (RETRACE_DOS=OFF)");
        return kUsageExit;
    }
    const std::string problem = maker::exe_misfit(blobs, *image);
    if (!problem.empty()) {
        report_error("--write-exe: the assets do not fit RETRACE.EXE: " + problem);
        return kUsageExit;
    }
    const std::vector<uint8_t> file = maker::exe_bytes(blobs, *image);
    try {
        StagedFile out(path);
        if (!out.append(file.data(), file.size())) {
            report_error("--write-exe: cannot write " + path + ": " + std::strerror(errno));
            return kHostFailureExit;
        }
        // Reached only once every byte is appended, so a failed write never gives a partial file
        // the final name.
        out.commit();
    } catch (const std::exception& e) {
        report_error(std::string("--write-exe: ") + e.what());
        return kUsageExit;
    }
    return 0;
}

}  // namespace host
