#!/usr/bin/env python3
"""Instructions a frame of a headless run under callgrind, split by where the
code is written: src/pc = the emulated PC, src/platform/host = the door, the
program's folders = the program, src/host = the host. Code of a standard or
compiler header inlined into one of our functions counts with that function's
side (its namespace); shared libraries and the loader are a line of their own.

    python3 bench/frame_profile.py build/retrace [frames] [retrace options...]

Default: 3000 frames with --no-sound. Needs valgrind."""
import os
import re
import subprocess
import sys
import tempfile


def side_of_path(path):
    # callgrind_annotate names files under the working directory relative to
    # it (src/pc/vga.cpp when run from the source tree), others in full.
    path = "/" + path
    if "/src/pc/" in path:
        return "emulated PC"
    if "/src/platform/host/" in path:
        return "door"
    if re.search(r"/src/program/", path):
        return "program"
    if "/src/host/" in path:
        return "host"
    return None


def side_of_symbol(function):
    if function.startswith(("hw::", "door::")):
        return "door"
    if re.search(r"\bpc::", function):
        return "emulated PC"
    if "host::" in function:
        return "host"
    return None


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    retrace = sys.argv[1]
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    options = sys.argv[3:] or ["--no-sound"]
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile, retrace,
                        "--frames", str(frames)] + options, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        report = subprocess.run(["callgrind_annotate", "--threshold=100", "--auto=no", profile],
                                capture_output=True, text=True, check=True).stdout
    sides, total = {}, 0
    for line in report.splitlines():
        m = re.match(r"^\s*([\d,]+) \([^)]*\)\s+(.*?):(.*?)( \[(.*)\])?$", line)
        if not m or "PROGRAM TOTALS" in line:
            continue
        count = int(m.group(1).replace(",", ""))
        path, function, binary = m.group(2), m.group(3), m.group(5) or ""
        side = side_of_path(path) or side_of_symbol(function)
        if side is None:
            ours = binary.endswith("/" + os.path.basename(retrace)) and not path.startswith("/usr")
            side = "program" if ours else "libraries and loader"
        sides[side] = sides.get(side, 0) + count
        total += count
    print(f"{frames} frames, retrace {' '.join(options)}: instructions a frame")
    for side, count in sorted(sides.items(), key=lambda kv: -kv[1]):
        print(f"  {side:22s} {count / frames / 1000:8.1f} K")
    print(f"  {'total':22s} {total / frames / 1000:8.1f} K")


main()
