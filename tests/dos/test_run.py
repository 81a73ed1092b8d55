"""A whole run of RETRACE.EXE in DOSBox, ended with the space bar, with and
without a sound card: it returns 0, leaves the machine in text mode, and the
interrupt vectors and the 8259's mask are what they were before (PROBE.COM
dumps them before and after the run in the same DOSBox session)."""

import sys
import time

import dosbox
from dosbox import check

TEXT_MODE = "03"


def probe_lines(text):
    return [l for l in text.decode("latin-1").splitlines() if l.strip()]


def run(args, name, sound):
    s = dosbox.Session(args, name, sound=sound)
    s.start(["PROBE > BEFORE.TXT",
             "ECHO started > STARTED.TXT",
             "RETRACE > OUT.TXT"] + dosbox.return_code_lines("") +
            ["PROBE > AFTER.TXT"])
    s.wait_for_file("STARTED.TXT", 30)
    time.sleep(2.0)  # well into the frame loop
    s.end_on_space("%s: the run" % name)

    check(dosbox.returned_zero(s, ""), "%s: the run did not return 0" % name)
    check(s.read("OUT.TXT") == b"", "%s: the run printed %r" % (name, s.read("OUT.TXT")))
    before, after = s.read("BEFORE.TXT"), s.read("AFTER.TXT")
    check(before and after, "%s: the probe left no output" % name)
    before, after = probe_lines(before), probe_lines(after)
    check(len(before) == 258, "%s: the probe wrote %d lines" % (name, len(before)))
    mode = after[1].split()
    check(mode[1] == TEXT_MODE and mode[3] == TEXT_MODE,
          "%s: after the run the video mode is %s" % (name, after[1]))
    changed = [(b, a) for b, a in zip(before, after) if b != a]
    check(not changed, "%s: changed by the run: %s" % (
        name, "; ".join("%s -> %s" % (b, a.split()[-1]) for b, a in changed)))


def test(args):
    run(args, "run-adlib", dosbox.ADLIB)
    run(args, "run-no-card", dosbox.NO_CARD)


if __name__ == "__main__":
    sys.exit(dosbox.main(test))
