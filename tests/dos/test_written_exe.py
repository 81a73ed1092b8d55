"""A RETRACE.EXE written by the host with other assets, in DOSBox.

`retrace --assets SET --write-exe` writes the program with the test set
(tests/maker/set: its own scroll text, pages and tune).  Its screenshots in
DOSBox must each equal a frame of the host's `retrace --assets SET` run, in
order, as test_pictures checks for the built program; and the set must show
(the first screenshots differ from every frame of the built-in assets).
"""

import os
import shutil
import subprocess
import sys
import time

import dosbox
import test_pictures
from dosbox import check

SET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "maker", "set")


def host_run(args, folder, extra):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    r = subprocess.run([args.host, "--png", folder, "--frames", str(test_pictures.HOST_FRAMES), "--no-sound"]
                       + extra, capture_output=True, timeout=300)
    check(r.returncode == 0, "the host run failed: %s" % r.stderr.decode(errors="replace"))
    return sorted(int(n.split("-")[1].split(".")[0]) for n in os.listdir(folder))


def test(args):
    written = os.path.join(os.path.abspath(args.work), "written", "RETRACE.EXE")
    os.makedirs(os.path.dirname(written), exist_ok=True)
    r = subprocess.run([args.host, "--assets", SET, "--write-exe", written], capture_output=True, timeout=60)
    check(r.returncode == 0, "--write-exe failed: %s" % r.stderr.decode(errors="replace"))

    s = dosbox.Session(args, "written_exe", cycles=test_pictures.CYCLES, sound=dosbox.NO_CARD,
                       programs=(written, args.probe, args.launch))
    s.start(["ECHO started > STARTED.TXT", "RETRACE > OUT.TXT"] + dosbox.return_code_lines(""))
    s.wait_for_file("STARTED.TXT", 30)
    time.sleep(2.0)
    shots = []
    for k in range(test_pictures.SCREENSHOTS):
        s.key("ctrl+F5")
        shots = s.wait_for_capture(".png", k + 1, 30)
        time.sleep(test_pictures.SECONDS_BETWEEN)
    s.end_on_space()
    check(dosbox.returned_zero(s, ""), "the run did not return 0")

    folder = os.path.join(s.root, "host")
    numbers = host_run(args, folder, ["--assets", SET])
    built_in = os.path.join(s.root, "built-in")
    built_in_keys = {test_pictures.host_key(built_in, n) for n in host_run(args, built_in, [])}
    position = 0
    differs = 0
    for shot in shots:
        width, height, rows, palette = dosbox.read_png(shot)
        check((width, height) == (640, 400), "%s is %dx%d" % (shot, width, height))
        key = test_pictures.picture_key(rows, palette, 2)
        differs += key not in built_in_keys
        while position < len(numbers) and test_pictures.host_key(folder, numbers[position]) != key:
            position += 1
        check(position < len(numbers), "%s matches no frame of the host's run with the set after the previous match"
              % os.path.basename(shot))
        print("%s = host frame %d" % (os.path.basename(shot), numbers[position]))
        position += 1
    check(differs > 0, "every screenshot is also a frame of the built-in assets: the set does not show")


if __name__ == "__main__":
    sys.exit(dosbox.main(test))
