// The program's figures that the diagnostic builds' report ends with
// (RETRDIAG.EXE, RETRTIME.EXE; see src/platform/dos/diag.cpp): the wait after
// each card write, in status reads, as the detection set it from the time a
// read takes on this machine.
#include "../src/platform/dos/diag.h"
#include "../src/program/music/kit/opl.h"

namespace diag {

const figure kProgramFigures[] = {
    {"reads-after-index", &kit::reads_after_index},
    {"reads-after-data", &kit::reads_after_data},
};
const uint8_t kProgramFigureCount = sizeof kProgramFigures / sizeof kProgramFigures[0];

}  // namespace diag
