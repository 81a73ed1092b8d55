"""RETRACE.EXE on a machine without a VGA, in DOSBox: the first thing it
does is ask the BIOS for the display combination (INT 10h AX = 1A00h),
which only a VGA BIOS answers.  On an EGA and on a Hercules card it prints
one line, returns 1 and touches nothing else: the video mode, the 8259's
mask and every interrupt vector are as before (PROBE.COM dumps them before
and after the run).  Without the check the EGA showed garbage and the
Hercules hung for good in the retrace wait."""

import sys

import dosbox
from dosbox import check

MESSAGE = b"retrace needs a 386 and a VGA\r\n"
MACHINES = ["ega", "hercules"]


def probe_lines(text):
    return [l for l in text.decode("latin-1").splitlines() if l.strip()]


def run(args, machine):
    s = dosbox.Session(args, "machine-" + machine, machine=machine)
    # The return code, exactly: DOSBox truncates a redirect target even when
    # the IF is false, so each outcome has a file of its own.
    s.start(["PROBE > BEFORE.TXT",
             "RETRACE > OUT.TXT",
             "IF ERRORLEVEL 2 ECHO more > MORE.TXT",
             "IF ERRORLEVEL 1 ECHO one > ONE.TXT",
             "PROBE > AFTER.TXT"])
    # A program that hangs keeps DOSBox from ending.
    s.wait(60)
    check(s.read("OUT.TXT") == MESSAGE, "%s: printed %r, expected %r" % (machine, s.read("OUT.TXT"), MESSAGE))
    check(s.read("ONE.TXT") is not None and (s.read("MORE.TXT") or b"").strip() == b"",
          "%s: the return code is not 1" % machine)
    before, after = s.read("BEFORE.TXT"), s.read("AFTER.TXT")
    check(before and after, "%s: the probe left no output" % machine)
    before, after = probe_lines(before), probe_lines(after)
    changed = [(b, a) for b, a in zip(before, after) if b != a]
    check(len(before) == len(after) and not changed, "%s: changed by the run: %s" % (
        machine, "; ".join("%s -> %s" % (b, a) for b, a in changed)))


def test(args):
    for machine in MACHINES:
        run(args, machine)


if __name__ == "__main__":
    sys.exit(dosbox.main(test))
