"""RETRACE.EXE's picture in DOSBox against the host's frames.

With machine=svga_s3 a DOSBox screenshot of the 320 x 400 planar mode is a
640 x 400 indexed PNG with every pixel doubled across and the DAC as its
palette.  Each screenshot, taken every second column, must equal some frame
of a host run of the same program (`retrace --png`), index for index and
colour for colour, and the frames found must come in increasing order.  A
high fixed cycle value lets every pass finish inside vertical blanking, so
each screenshot shows a finished frame.
"""

import hashlib
import os
import shutil
import subprocess
import sys
import time

import dosbox
from dosbox import check

CYCLES = 150000
SCREENSHOTS = 4
SECONDS_BETWEEN = 1.0
# More frames than DOSBox shows in the run (it runs at most in real time).
HOST_FRAMES = 1400


def picture_key(rows, palette, step):
    """A digest of the indices (every `step`-th column) and the colours used."""
    h = hashlib.sha256()
    used = set()
    for row in rows:
        line = row[::step]
        h.update(line)
        used.update(line)
    for i in sorted(used):
        h.update(bytes([i]) + bytes(palette[i] if i < len(palette) else (0, 0, 0)))
    return h.hexdigest()


def host_run(args, folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    r = subprocess.run([args.host, "--png", folder, "--frames", str(HOST_FRAMES), "--no-sound"],
                       capture_output=True, timeout=300)
    check(r.returncode == 0, "the host run failed: %s" % r.stderr.decode(errors="replace"))
    return sorted(int(n.split("-")[1].split(".")[0]) for n in os.listdir(folder))


def host_key(folder, number):
    width, height, rows, palette = dosbox.read_png(os.path.join(folder, "frame-%06d.png" % number))
    check((width, height) == (320, 400), "host frame %d is %dx%d" % (number, width, height))
    return picture_key(rows, palette, 1)


def test(args):
    s = dosbox.Session(args, "pictures", cycles=CYCLES, sound=dosbox.NO_CARD)
    s.start(["ECHO started > STARTED.TXT", "RETRACE > OUT.TXT"] + dosbox.return_code_lines(""))
    s.wait_for_file("STARTED.TXT", 30)
    time.sleep(2.0)
    shots = []
    for k in range(SCREENSHOTS):
        s.key("ctrl+F5")
        shots = s.wait_for_capture(".png", k + 1, 30)
        time.sleep(SECONDS_BETWEEN)
    s.end_on_space()
    check(dosbox.returned_zero(s, ""), "the run did not return 0")

    folder = os.path.join(s.root, "host")
    numbers = host_run(args, folder)
    # Frames are read in order, each once, and only as far as the last match.
    position = 0
    for shot in shots:
        width, height, rows, palette = dosbox.read_png(shot)
        check((width, height) == (640, 400), "%s is %dx%d" % (shot, width, height))
        for row in rows:
            check(row[0::2] == row[1::2], "%s: pixels are not doubled across" % shot)
        key = picture_key(rows, palette, 2)
        while position < len(numbers) and host_key(folder, numbers[position]) != key:
            position += 1
        check(position < len(numbers), "%s matches no host frame after the previous match"
              % os.path.basename(shot))
        print("%s = host frame %d" % (os.path.basename(shot), numbers[position]))
        position += 1


if __name__ == "__main__":
    sys.exit(dosbox.main(test))
