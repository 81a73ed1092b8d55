"""retrace.zip as the scene gets it: the three files and nothing else, the
texts plain ASCII with DOS line ends, FILE_ID.DIZ within 45 columns and 10
lines, the packed RETRACE.EXE the one built; and, unzipped onto DOSBox's
drive, that EXE skips with /ni and runs until the space bar, returning 0."""

import os
import shutil
import sys
import time
import zipfile

import dosbox
from dosbox import check

FILES = ["FILE_ID.DIZ", "RETRACE.NFO", "RETRACE.EXE"]
TEXT_LIMITS = {"FILE_ID.DIZ": (45, 10), "RETRACE.NFO": (80, None)}


def check_text(name, data):
    check(all(b < 0x80 for b in data), "%s is not plain ASCII" % name)
    check(data.endswith(b"\r\n"), "%s does not end with CR LF" % name)
    lines = data.split(b"\r\n")[:-1]
    for n, line in enumerate(lines, 1):
        check(b"\r" not in line and b"\n" not in line, "%s line %d: a bare CR or LF" % (name, n))
        check(all(b >= 0x20 for b in line), "%s line %d: a control character" % (name, n))
        check(b"@" not in line, "%s line %d: an unfilled @...@ field" % (name, n))
    columns, rows = TEXT_LIMITS[name]
    widest = max(len(line) for line in lines)
    check(widest <= columns, "%s has a line of %d columns (at most %d)" % (name, widest, columns))
    if rows:
        check(len(lines) <= rows, "%s has %d lines (at most %d)" % (name, len(lines), rows))


def unpack(args):
    with zipfile.ZipFile(args.zip) as z:
        names = z.namelist()
        check(sorted(names) == sorted(FILES), "retrace.zip holds %s, not %s" % (names, FILES))
        unpacked = os.path.join(os.path.abspath(args.work), "release-zip-unpacked")
        shutil.rmtree(unpacked, ignore_errors=True)
        os.makedirs(unpacked, exist_ok=True)
        z.extractall(unpacked)
    for name in TEXT_LIMITS:
        with open(os.path.join(unpacked, name), "rb") as f:
            check_text(name, f.read())
    with open(os.path.join(unpacked, "RETRACE.EXE"), "rb") as f, open(args.exe, "rb") as g:
        check(f.read() == g.read(), "the zip's RETRACE.EXE is not the built one")
    return [os.path.join(unpacked, name) for name in FILES]


def test(args):
    s = dosbox.Session(args, "release-zip", programs=unpack(args))
    s.start(["RETRACE /ni > OUT1.TXT"] + dosbox.return_code_lines("1") +
            ["ECHO started > START2.TXT", "RETRACE > OUT2.TXT"] + dosbox.return_code_lines("2"))
    s.wait_for_file("START2.TXT", 30)
    deadline = time.time() + 30
    while s.read("OK2.TXT") is None and s.read("BAD2.TXT") is None:
        check(time.time() < deadline, "the intro did not end on the space bar")
        time.sleep(0.7)
        s.key("space")
    s.wait(30)
    check(s.read("OUT1.TXT") == b"Intro skipped\n\r", "RETRACE /ni printed %r" % s.read("OUT1.TXT"))
    check(dosbox.returned_zero(s, "1"), "RETRACE /ni did not return 0")
    check(s.read("OUT2.TXT") == b"", "the intro printed %r" % s.read("OUT2.TXT"))
    check(dosbox.returned_zero(s, "2"), "the intro did not return 0")


if __name__ == "__main__":
    sys.exit(dosbox.main(test, lambda p: p.add_argument("--zip", required=True, help="retrace.zip")))
