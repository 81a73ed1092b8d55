"""Speed of the frame loop in DOSBox (a benchmark, not a test).

RETRDIAG.EXE (the program with a door that counts passes of the frame loop
against vertical retraces, timed with the PIT, and touches nothing else) runs
at several fixed cycle values, with an AdLib card and without one.  Each run
lasts at least RETRACE_BENCH_SECONDS of the intro (150 by default: the
heaviest music rows come from 26.6 s on), then the space bar ends it and the
report is printed as a table.  At N cycles DOSBox executes about N
instructions per emulated millisecond; with cycles=fixed the counts do not
depend on the host's load, so the runs go side by side, each DOSBox a window
of its own on the one X server; a run that fell behind real time (too little
of the intro in the time given) is made again, longer.

RETRACE_BENCH_TIMED=1 runs RETRTIME.EXE instead, which also times each
per-frame operation (its PIT reads make every pass longer than the
product's), and adds a table of the operations' costs.
"""

import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "dos"))
import dosbox  # noqa: E402

CYCLES = [int(c) for c in os.environ.get(
    "RETRACE_BENCH_CYCLES", "1800,2000,2200,3000,4300,6075,12000").split(",")]
CARDS = [c for c in os.environ.get("RETRACE_BENCH_CARDS", "card,none").split(",")]
RUN_SECONDS = int(os.environ.get("RETRACE_BENCH_SECONDS", "150"))
PARALLEL = int(os.environ.get("RETRACE_BENCH_PARALLEL", "14"))
TIMED = os.environ.get("RETRACE_BENCH_TIMED", "") == "1"
# Runs made again when DOSBox fell behind real time.
RETRIES = 2
PIT_HZ = 1193182.0
FRAME_MS = 14.268
FRAME_HZ = 70.086
# DOSBox needs a few seconds from STARTED.TXT to the intro's first frame.
START_MARGIN = 5
OPERATIONS = ["fade_scroller_colours", "cycle_colours", "step_raster_line", "draw_upper_dots",
              "step_text_writer", "draw_lower_dots", "step_scroller", "move_dots", "step_bounce",
              "music_poll"]
SOUND = {"card": dosbox.ADLIB, "none": dosbox.NO_CARD}


def measure(args, program, cycles, card, wall_seconds):
    """One run, ended with the space bar after `wall_seconds` of real time."""
    name = "bench-%d-%s" % (cycles, card)
    s = dosbox.Session(args, name, cycles=cycles, sound=SOUND[card], programs=(program,))
    exe = os.path.splitext(os.path.basename(program))[0].upper()
    s.start(["ECHO started > STARTED.TXT", "%s > DIAG.TXT" % exe, "ECHO done > DONE.TXT"])
    s.wait_for_file("STARTED.TXT", 60)
    time.sleep(wall_seconds + START_MARGIN)
    deadline = time.time() + 90
    while s.read("DONE.TXT") is None:
        if time.time() > deadline:
            s.kill()
            raise dosbox.Failure("%s did not end at %d cycles (%s)" % (exe, cycles, card))
        s.key("space")
        time.sleep(1.0)
    s.wait(30)
    words = (s.read("DIAG.TXT") or b"").decode("latin-1").split()
    return dict(zip(words[0::2], words[1::2]))


def run_all(args, program):
    jobs = [(cycles, card) for cycles in CYCLES for card in CARDS]
    results, errors = {}, []
    pending = list(jobs)
    lock = threading.Lock()

    def worker():
        while True:
            with lock:
                if not pending:
                    return
                cycles, card = pending.pop(0)
            try:
                # A DOSBox that cannot keep up with real time on a busy host
                # runs less of the intro than the wall clock says (fixed
                # cycles keep the counts exact, only slower): such a run is
                # made again, longer by the share it fell short.
                wall = RUN_SECONDS
                for attempt in range(RETRIES + 1):
                    r = measure(args, program, cycles, card, wall)
                    seconds = int(r.get("retraces", 0)) / FRAME_HZ
                    if seconds >= RUN_SECONDS or attempt == RETRIES:
                        break
                    longer = int(wall * RUN_SECONDS / max(seconds, 1.0) * 1.05) + 5
                    with lock:
                        print("%d %s: %.0f s of the intro in %d s; again for %d s"
                              % (cycles, card, seconds, wall, longer), flush=True)
                    wall = longer
            except dosbox.Failure as e:
                with lock:
                    errors.append(str(e))
                continue
            with lock:
                results[(cycles, card)] = r
                print(cycles, card, r, flush=True)

    threads = [threading.Thread(target=worker) for _ in range(max(1, min(PARALLEL, len(jobs))))]
    for t in threads:
        t.start()
        time.sleep(1.0)  # one DOSBox window at a time appears
    for t in threads:
        t.join()
    return jobs, results, errors


def print_table(jobs, results):
    """The table as the README shows it."""
    print()
    print("| cycles (fixed) | card | seconds | passes / retraces | passes over a retrace "
          "| longest pass | average pass | write wait (reads) |")
    print("|---:|---|---:|---:|---:|---:|---:|---:|")
    for cycles, card in jobs:
        r = results.get((cycles, card))
        if r is None:
            print("| %d | %s | failed | | | | | |" % (cycles, card))
            continue
        passes, retraces = int(r.get("passes", 0)), int(r.get("retraces", 0))
        ratio = "%.4f" % (passes / retraces) if retraces else "-"
        wait = ("%s + %s" % (r.get("reads-after-index"), r.get("reads-after-data"))
                if card == "card" else "-")
        print("| {:,} | {} | {:.0f} | {:,} / {:,} = {} | {} | {} % | {} % | {} |".format(
            cycles, "AdLib" if card == "card" else "none", retraces / FRAME_HZ, passes,
            retraces, ratio, r.get("slow-passes"), r.get("busy-longest%"),
            r.get("busy-average%"), wait))


def print_operations(jobs, results):
    done = [(j, results[j]) for j in jobs if j in results]
    for title, suffix in (("Average time per call", ""), ("Longest call", "-longest")):
        print()
        print("%s of each operation, in instructions (PIT time x cycles):" % title)
        print()
        print("| operation | " + " | ".join("%d %s" % j for j, _ in done) + " |")
        print("|---|" + "---:|" * len(done))
        for name in OPERATIONS:
            cells = ["%d" % (int(r.get(name + suffix, 0)) / PIT_HZ * 1000 * c)
                     for (c, _), r in done]
            print("| %s | %s |" % (name, " | ".join(cells)))
        print("| (one frame) | " + " | ".join("%d" % (FRAME_MS * c) for (c, _), _ in done) + " |")


def main():
    args = dosbox.arguments(lambda p: p.add_argument("--timed", help="RETRTIME.EXE"))
    program = args.timed if TIMED else args.diag
    if not program:
        print("--diag RETRDIAG.EXE (or --timed RETRTIME.EXE with RETRACE_BENCH_TIMED=1) is needed")
        return 2
    jobs, results, errors = run_all(args, program)
    print_table(jobs, results)
    if TIMED:
        print_operations(jobs, results)
    for e in errors:
        print("FAILED:", e)
    short = [j for j in jobs if j in results
             and int(results[j].get("retraces", 0)) < RUN_SECONDS * FRAME_HZ]
    for cycles, card in short:
        print("SHORT: %d %s ran less than %d s of the intro, %d times (DOSBox fell behind real time)"
              % (cycles, card, RUN_SECONDS, RETRIES + 1))
    return 1 if errors or short else 0


if __name__ == "__main__":
    sys.exit(main())
