"""The DOS door on its own machine: DOORTEST.EXE (the door, the start-up
code, the stubs and the blobs, linked like RETRACE.EXE with a checking
program in place of the intro) runs in DOSBox; every check must say ok, and
each blob must have the size and checksum of its asset file."""

import os
import sys

import dosbox
from dosbox import check

ASSETS = ["logo.tga", "bigfont.tga", "smallfont.tga", "scroll.txt", "pages.txt", "music.hsc", "emblem.bin",
          "colours.bin"]
CHECKS = ["memmove", "memset", "memcmp", "move-block", "far-read", "far-write", "image-paragraphs",
          "near-address", "int-carry-set", "int-registers-out", "stub-per-handler",
          "stub-calls-handler", "stub-keeps-registers", "stub-keeps-segments",
          "stub-keeps-flags", "stub-keeps-stack"]


def checksum(data):
    s = 0
    for b in data:
        s = (s * 31 + b) & 0xFFFF
    return s


def test(args):
    check(args.door_test and args.assets, "--door-test and --assets are needed")
    s = dosbox.Session(args, "door", programs=(args.door_test,))
    s.start(["DOORTEST > OUT.TXT"] + dosbox.return_code_lines(""))
    s.wait(60)
    lines = (s.read("OUT.TXT") or b"").decode("latin-1").splitlines()
    results = dict(l.split(" ", 1) for l in lines if not l.startswith("blob"))
    for name in CHECKS:
        check(results.get(name) == "ok", "%s: %s" % (name, results.get(name, "not reported")))
    blobs = [l.split() for l in lines if l.startswith("blob")]
    check(len(blobs) == len(ASSETS), "%d blobs reported" % len(blobs))
    for (_, number, size, sum_, *rest), asset in zip(blobs, ASSETS):
        with open(os.path.join(args.assets, asset), "rb") as f:
            data = f.read()
        check(not rest, "blob %s (%s) does not start at offset 0" % (number, asset))
        check(int(size, 16) == len(data), "blob %s (%s): %d bytes, the file has %d"
              % (number, asset, int(size, 16), len(data)))
        check(int(sum_, 16) == checksum(data), "blob %s (%s): other bytes than the file"
              % (number, asset))
    check(dosbox.returned_zero(s, ""), "DOORTEST did not return 0")


if __name__ == "__main__":
    sys.exit(dosbox.main(test))
