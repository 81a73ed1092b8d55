"""Speed of the frame loop in DOSBox (a benchmark, not a test).

RETRDIAG.EXE (the program with a counting door) runs at several fixed cycle
values; each run lasts a while, the space bar ends it, and the program's
report (passes of the frame loop against vertical retraces, timed with the
PIT) is printed as a table.  At N cycles DOSBox executes about N
instructions per emulated millisecond.
"""

import os
import sys
import time

import dosbox

CYCLES = [int(c) for c in os.environ.get("RETRACE_BENCH_CYCLES", "2200,4300,6075,12000").split(",")]
RUN_SECONDS = int(os.environ.get("RETRACE_BENCH_SECONDS", "20"))
PIT_HZ = 1193182.0
FRAME_MS = 14.268
OPERATIONS = ["fade_scroller_colours", "cycle_colours", "step_raster_line", "step_text_writer",
              "draw_dots", "step_scroller", "move_dots", "step_bounce", "music_poll"]


def measure(args, cycles):
    s = dosbox.Session(args, "bench-%d" % cycles, cycles=cycles, programs=(args.diag,))
    s.start(["ECHO started > STARTED.TXT", "RETRDIAG > DIAG.TXT", "ECHO done > DONE.TXT"])
    s.wait_for_file("STARTED.TXT", 30)
    time.sleep(RUN_SECONDS)
    deadline = time.time() + 60
    while s.read("DONE.TXT") is None:
        if time.time() > deadline:
            s.kill()
            raise dosbox.Failure("RETRDIAG did not end at %d cycles" % cycles)
        s.key("space")
        time.sleep(1.0)
    s.wait(30)
    words = (s.read("DIAG.TXT") or b"").decode("latin-1").split()
    return dict(zip(words[0::2], words[1::2]))


def main():
    args = dosbox.arguments()
    if not args.diag:
        print("--diag RETRDIAG.EXE is needed")
        return 2
    rows = []
    for cycles in CYCLES:
        r = measure(args, cycles)
        rows.append((cycles, r))
        print(cycles, r, flush=True)
    print()
    print("| cycles (fixed) | passes | retraces | passes per retrace | slow passes | longest pass (retraces) | busy average | busy longest |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    for cycles, r in rows:
        passes, retraces = int(r.get("passes", 0)), int(r.get("retraces", 0))
        ratio = "%.3f" % (passes / retraces) if retraces else "-"
        print("| %d | %d | %d | %s | %s | %s | %s%% | %s%% |" % (
            cycles, passes, retraces, ratio, r.get("slow-passes"), r.get("longest"),
            r.get("busy-average%"), r.get("busy-longest%")))
    print()
    print("Average time per call of each operation, in instructions (PIT time x cycles):")
    print()
    print("| operation | " + " | ".join("%d" % c for c, _ in rows) + " |")
    print("|---|" + "---:|" * len(rows))
    for name in OPERATIONS:
        cells = []
        for cycles, r in rows:
            counts = int(r.get(name, 0))
            cells.append("%d" % (counts / PIT_HZ * 1000 * cycles))
        print("| %s | %s |" % (name, " | ".join(cells)))
    print("| (one frame) | " + " | ".join("%d" % (FRAME_MS * c) for c, _ in rows) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
