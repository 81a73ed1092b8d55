"""RETRACE.EXE on a second PC: QEMU's (its own BIOS and VGA, an OPL from
another emulator), booted from a floppy whose boot sector of ours provides the
program segment prefix and the six DOS functions the program calls
(tests/qemu/boot.s, tests/qemu/make_floppy.py).  The program's standard
output reaches the debug console (port E9h), its return code the exit device
(port 501h: QEMU ends with (code << 1) | 1); after the output the boot
sector writes a NUL and the BIOS's video mode.

    test_qemu.py CASE --qemu Q --boot BOOT.BIN --exe RETRACE.EXE
                 [--diag RETRDIAG.EXE] --host RETRACE --work DIR

Cases:
  skip      the tail " /ni": exactly "Intro skipped\\n\\r", return code 0,
            nothing else touched (the video mode still 03h).
  run       the intro with an AdLib (QEMU's -device adlib, written to a WAV):
            screendumps over QMP whose lower area (lines 160-399) equals the
            lower area of a frame of the host run, then the space bar (QMP
            send-key) ends it: no output, return code 0, text mode 03h, and
            the card's sound in the WAV is not silence.  QEMU reads the CRT
            start address when it draws, not at the retrace as a VGA latches
            it, so its upper area may show the bounce one step off: only the
            lower area, which starts at address 0 after the line compare, is
            compared.
  diag      RETRDIAG.EXE under -icount (about 2 M instructions a second, a
            clock that does not jump): every pass of the frame loop keeps its
            retrace, counted against the PIT.
"""

import argparse
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))
from dosbox import read_png  # noqa: E402  the host's frames, read as the DOSBox tests read them

SKIP = 77
SKIP_MESSAGE = b"Intro skipped\n\r"
TEXT_MODE = 0x03
WIDTH, HEIGHT = 320, 400
LOWER_AREA_FIRST_LINE = 160
HOST_FRAMES = 1500
SCREENDUMPS = 5
# -icount shift=9: one instruction per 2^9 ns.
ICOUNT = "shift=9,align=off,sleep=off"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Qemu:
    def __init__(self, args, name, image, extra=()):
        self.root = os.path.join(os.path.abspath(args.work), name)
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.root)
        self.console = os.path.join(self.root, "console.bin")
        self.qmp_path = os.path.join(self.root, "qmp.sock")
        self.wav = os.path.join(self.root, "sound.wav")
        command = [args.qemu, "-nodefaults", "-display", "none", "-m", "4",
                   "-vga", "std,retrace=precise",
                   "-drive", "file=%s,format=raw,if=floppy" % image, "-boot", "a",
                   "-device", "isa-debugcon,iobase=0xe9,chardev=C",
                   "-chardev", "file,id=C,path=%s" % self.console,
                   "-device", "isa-debug-exit,iobase=0x501,iosize=1",
                   "-device", "adlib,audiodev=A", "-audiodev", "wav,id=A,path=%s" % self.wav,
                   "-qmp", "unix:%s,server=on,wait=off" % self.qmp_path] + list(extra)
        self.log = open(os.path.join(self.root, "qemu.log"), "w")
        self.process = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT)
        self.qmp = None

    def connect(self, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            check(self.process.poll() is None, "QEMU ended before its QMP socket answered")
            try:
                s = socket.socket(socket.AF_UNIX)
                s.connect(self.qmp_path)
                self.qmp = s.makefile("rw")
                json.loads(self.qmp.readline())  # the greeting
                self.command("qmp_capabilities")
                return
            except (FileNotFoundError, ConnectionRefusedError):
                time.sleep(0.1)
        raise Failure("no QMP socket after %d s" % timeout)

    def command(self, name, **arguments):
        self.qmp.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self.qmp.flush()
        while True:
            reply = json.loads(self.qmp.readline())
            if "return" in reply:
                return reply["return"]
            check("error" not in reply, "QMP %s: %s" % (name, reply.get("error")))

    def wait(self, timeout):
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Failure("QEMU did not end within %d s" % timeout)
        check(code & 1 == 1, "QEMU ended with %d, not through the exit device" % code)
        with open(self.console, "rb") as f:
            console = f.read()
        check(b"\0" in console, "the program did not end through DOS function 4Ch")
        output, _, trailer = console.partition(b"\0")
        return code >> 1, output, trailer[0] if trailer else None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


_machines = []


def floppy(args, name, program, tail):
    path = os.path.join(os.path.abspath(args.work), name + ".img")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    r = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "make_floppy.py"),
                        args.boot, program, path, tail], capture_output=True, text=True)
    check(r.returncode == 0, "make_floppy failed: %s" % r.stderr)
    return path


def start(args, name, program, tail=" ", extra=()):
    q = Qemu(args, name, floppy(args, name, program, tail), extra)
    _machines.append(q)
    return q


# ------------------------------------------------------------------ pictures
def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    check(parts[0] == b"P6", "%s is no PPM" % path)
    width, height, depth = int(parts[1]), int(parts[2]), int(parts[3])
    check(depth == 255, "%s: depth %d" % (path, depth))
    pixels = parts[4]
    check(len(pixels) >= width * height * 3, "%s is cut short" % path)
    return width, height, pixels[:width * height * 3]


# The DAC's 6 bits: the host widens them as (v << 2) | (v >> 4), QEMU as v << 2.
SIX_BITS = bytes(v & 0xFC for v in range(256))


def host_lower_areas(args, folder):
    """The lower areas of the host run's frames, as 6-bit RGB."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    r = subprocess.run([args.host, "--png", folder, "--frames", str(HOST_FRAMES)],
                       capture_output=True, timeout=600)
    check(r.returncode == 0, "the host run failed: %s" % r.stderr.decode(errors="replace"))
    areas = set()
    for name in sorted(os.listdir(folder)):
        _, _, rows, palette = read_png(os.path.join(folder, name))
        rgb = bytearray()
        for row in rows[LOWER_AREA_FIRST_LINE:]:
            for index in row:
                rgb += bytes(palette[index])
        areas.add(bytes(rgb).translate(SIX_BITS))
    return areas


def lower_area_of_dump(path):
    width, height, pixels = read_ppm(path)
    check((width, height) == (2 * WIDTH, HEIGHT), "a screendump of %dx%d" % (width, height))
    rgb = bytearray()
    stride = width * 3
    for y in range(LOWER_AREA_FIRST_LINE, HEIGHT):
        line = pixels[y * stride:(y + 1) * stride]
        for x in range(0, width, 2):
            check(line[3 * x:3 * x + 3] == line[3 * x + 3:3 * x + 6], "%s: pixels not doubled across" % path)
            rgb += line[3 * x:3 * x + 3]
    return bytes(rgb).translate(SIX_BITS)


# ------------------------------------------------------------------ cases
def case_skip(args):
    q = start(args, "skip", args.exe, " /ni")
    code, output, mode = q.wait(60)
    check(output == SKIP_MESSAGE, "printed %r, expected %r" % (output, SKIP_MESSAGE))
    check(code == 0, "returned %d" % code)
    check(mode == TEXT_MODE, "the video mode is %r after the skip path" % mode)


def case_run(args):
    areas = host_lower_areas(args, os.path.join(os.path.abspath(args.work), "host"))
    q = start(args, "run", args.exe)
    q.connect()
    time.sleep(6.0)  # the intro is running by then, its first fade over on a busy machine too
    matched = 0
    for n in range(SCREENDUMPS):
        # A dump taken while a pass draws shows half of it (while a fade runs,
        # half of the DAC's new colours): QEMU's picture is not latched at
        # the retrace. A later try lands between passes.
        for attempt in range(8):
            dump = os.path.join(q.root, "dump-%d-%d.ppm" % (n, attempt))
            q.command("screendump", filename=dump)
            if lower_area_of_dump(dump) in areas:
                matched += 1
                break
            time.sleep(0.13)
        time.sleep(0.7)
    check(matched == SCREENDUMPS, "%d of %d screendumps show a lower area the host never shows (in %s)"
          % (SCREENDUMPS - matched, SCREENDUMPS, q.root))
    deadline = time.time() + 30
    while q.process.poll() is None:
        check(time.time() < deadline, "the space bar did not end the intro")
        q.command("send-key", keys=[{"type": "qcode", "data": "spc"}])
        time.sleep(0.5)
    code, output, mode = q.wait(10)
    check(output == b"", "the run printed %r" % output)
    check(code == 0, "the run returned %d" % code)
    check(mode == TEXT_MODE, "after the run the video mode is %r" % mode)
    with open(q.wav, "rb") as f:
        wav = f.read()
    check(wav[:4] == b"RIFF" and len(wav) > 44, "no WAV from the AdLib")
    samples = struct.unpack("<%dh" % ((len(wav) - 44) // 2), wav[44:44 + (len(wav) - 44) // 2 * 2])
    loudest = max(abs(s) for s in samples) if samples else 0
    check(loudest > 1000, "the AdLib's sound is silent (loudest sample %d)" % loudest)


def case_diag(args):
    check(args.diag, "--diag is needed")
    q = start(args, "diag", args.diag, extra=["-icount", ICOUNT])
    q.connect()
    time.sleep(10.0)
    deadline = time.time() + 30
    while q.process.poll() is None:
        check(time.time() < deadline, "the space bar did not end RETRDIAG")
        q.command("send-key", keys=[{"type": "qcode", "data": "spc"}])
        time.sleep(0.5)
    code, output, _ = q.wait(10)
    check(code == 0, "RETRDIAG returned %d" % code)
    words = output.decode("latin-1").split()
    counts = dict(zip(words[::2], words[1::2]))
    check("passes" in counts and "retraces" in counts, "RETRDIAG printed %r" % output)
    passes, retraces = int(counts["passes"]), int(counts["retraces"])
    print("RETRDIAG under -icount %s: %d passes, %d retraces, longest pass %s %%"
          % (ICOUNT, passes, retraces, counts.get("busy-longest%")))
    check(retraces > 500, "only %d retraces counted" % retraces)
    check(passes == retraces, "%d passes for %d retraces" % (passes, retraces))


CASES = {"skip": case_skip, "run": case_run, "diag": case_diag}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("case", choices=sorted(CASES))
    p.add_argument("--qemu", required=True)
    p.add_argument("--boot", required=True)
    p.add_argument("--exe", required=True)
    p.add_argument("--diag")
    p.add_argument("--host", required=True)
    p.add_argument("--work", required=True)
    args = p.parse_args()
    try:
        CASES[args.case](args)
    except Failure as e:
        print("FAIL:", e)
        return 1
    finally:
        for q in _machines:
            q.kill()
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
