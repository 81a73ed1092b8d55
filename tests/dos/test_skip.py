"""RETRACE.EXE's skip path in DOSBox: the switch after one separator prints
"Intro skipped", a line feed and a carriage return, and returns 0; another
tail runs the intro and prints nothing."""

import sys
import time

import dosbox
from dosbox import check

SKIP_MESSAGE = b"Intro skipped\n\r"

# (tag, batch line, skips).  DOSBox's shell puts a blank before any tail that
# lacks one, so the tab reaches the program through LAUNCH.COM, which passes
# its own tail on with "~" turned into a tab.
CASES = [
    ("1", "RETRACE /ni", True),
    ("2", "RETRACE /NI", True),
    ("3", "LAUNCH ~/ni", True),
    ("4", "RETRACE /nifty", True),
    ("5", "RETRACE /nx", False),
]


def test(args):
    s = dosbox.Session(args, "skip")
    lines = []
    for tag, command, skips in CASES:
        if not skips:
            lines.append("ECHO started > START%s.TXT" % tag)
        lines.append("%s > OUT%s.TXT" % (command, tag))
        lines += dosbox.return_code_lines(tag)
    s.start(lines)
    for tag, command, skips in CASES:
        if skips:
            continue
        # The intro runs: end it with the space bar once it has started.
        s.wait_for_file("START%s.TXT" % tag, 30)
        deadline = time.time() + 30
        while s.read("OK%s.TXT" % tag) is None and s.read("BAD%s.TXT" % tag) is None:
            check(time.time() < deadline, "%r did not end on the space bar" % command)
            time.sleep(0.7)
            s.key("space")
    s.wait(30)
    for tag, command, skips in CASES:
        out = s.read("OUT%s.TXT" % tag)
        expected = SKIP_MESSAGE if skips else b""
        check(out == expected, "%r printed %r, expected %r" % (command, out, expected))
        check(dosbox.returned_zero(s, tag), "%r did not return 0" % command)


if __name__ == "__main__":
    sys.exit(dosbox.main(test))
