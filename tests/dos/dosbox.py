"""Runs our DOS programs in DOSBox for the tests and the benchmark.

A session is one DOSBox process with its own folder (mounted as C:), config
and capture folder, all under the work directory; the folder is emptied
first, so no output of an earlier run is ever read.  DOSBox runs under the X
server that xvfb-run gave us; keys reach its window through xdotool.  Every
wait has a timeout, and DOSBox is killed by its PID when one runs out.
"""

import argparse
import os
import shutil
import signal
import struct
import subprocess
import time
import zlib

SKIP = 77  # ctest's SKIP_RETURN_CODE


def arguments(extra=None):
    p = argparse.ArgumentParser()
    p.add_argument("--dosbox", required=True)
    p.add_argument("--exe", required=True, help="RETRACE.EXE")
    p.add_argument("--probe", required=True, help="PROBE.COM")
    p.add_argument("--launch", required=True, help="LAUNCH.COM")
    p.add_argument("--host", required=True, help="the host build's retrace")
    p.add_argument("--work", required=True, help="a folder for the sessions")
    p.add_argument("--diag", help="RETRDIAG.EXE")
    p.add_argument("--door-test", help="DOORTEST.EXE")
    p.add_argument("--assets", help="the assets folder")
    if extra:
        extra(p)
    return p.parse_args()


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


_sessions = []


def main(test, extra=None):
    """Runs test(args) and turns its outcome into an exit code.  Whatever
    happens, no DOSBox of the test outlives it.  extra(parser) may add
    arguments of the test's own."""
    args = arguments(extra)
    try:
        test(args)
    except Failure as e:
        print("FAIL:", e)
        return 1
    finally:
        for session in _sessions:
            session.kill()
    print("PASS")
    return 0


# A bare AdLib card at 388h, as the intro expects one.
ADLIB = {"sbtype": "none", "oplmode": "opl2"}
# No card at all: a Sound Blaster 16 without its FM part.
NO_CARD = {"sbtype": "sb16", "oplmode": "none"}


class Session:
    def __init__(self, args, name, cycles=20000, machine="svga_s3", sound=ADLIB, programs=()):
        self.args = args
        self.name = name
        self.root = os.path.join(os.path.abspath(args.work), name)
        shutil.rmtree(self.root, ignore_errors=True)
        self.drive = os.path.join(self.root, "c")
        self.captures = os.path.join(self.root, "captures")
        os.makedirs(self.drive)
        os.makedirs(self.captures)
        for program in programs or (args.exe, args.probe, args.launch):
            shutil.copy(program, os.path.join(self.drive, os.path.basename(program).upper()))
        self.cycles = cycles
        self.machine = machine
        self.sound = sound
        self.process = None
        self.window = None
        _sessions.append(self)

    def path(self, name):
        return os.path.join(self.drive, name)

    def read(self, name):
        """The bytes of a file in C:, or None when there is none."""
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def start(self, batch_lines):
        """Starts DOSBox running RUN.BAT (the lines given), then exit."""
        with open(self.path("RUN.BAT"), "wb") as f:
            f.write(b"@ECHO OFF\r\n")
            for line in batch_lines:
                f.write(line.encode("latin-1") + b"\r\n")
        config = os.path.join(self.root, "dosbox.conf")
        with open(config, "w") as f:
            f.write(
                "[sdl]\noutput=surface\nautolock=false\n"
                "[dosbox]\nmachine=%s\ncaptures=%s\nmemsize=16\n"
                "[render]\nframeskip=0\n"
                "[cpu]\ncore=normal\ncputype=386\ncycles=fixed %d\n"
                "[mixer]\nnosound=false\n"
                "[sblaster]\nsbtype=%s\noplmode=%s\n"
                "[speaker]\npcspeaker=false\ntandy=off\n"
                "[dos]\nems=false\nxms=false\numb=false\n"
                "[autoexec]\nmount c \"%s\"\nc:\nCALL RUN.BAT\nexit\n"
                % (self.machine, self.captures, self.cycles, self.sound["sbtype"],
                   self.sound["oplmode"], self.drive))
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        self.log = open(os.path.join(self.root, "dosbox.log"), "w")
        # Line-buffered, so that its log can be watched while it runs.
        command = [self.args.dosbox, "-conf", config]
        if shutil.which("stdbuf"):
            command = ["stdbuf", "-oL", "-eL"] + command
        self.process = subprocess.Popen(command, cwd=self.root,
                                        stdout=self.log, stderr=subprocess.STDOUT, env=env)

    def find_window(self, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise self.ended("its window appeared")
            r = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid)],
                               capture_output=True, text=True)
            ids = r.stdout.split()
            if ids:
                self.window = ids[-1]
                return
            time.sleep(0.1)
        self.kill()
        raise Failure("no DOSBox window after %d s" % timeout)

    def key(self, keys):
        if self.window is None:
            self.find_window()
        # Once DOSBox has gone, the window is gone too: that is no error here.
        subprocess.run(["xdotool", "key", "--window", self.window, keys],
                       capture_output=True)

    def log_text(self):
        if not self.log.closed:
            self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()

    def key_until_logged(self, keys, message, timeout=10):
        """Presses `keys` until DOSBox's log shows `message` once more than
        before (the first presses can come before SDL takes keys)."""
        count = self.log_text().count(message)
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.key(keys)
            until = time.time() + 1.0
            while time.time() < until:
                if self.log_text().count(message) > count:
                    return
                time.sleep(0.05)
        self.kill()
        raise Failure("DOSBox did not log %r after %s" % (message, keys))

    def ended(self, what):
        """A Failure for DOSBox having ended early, with the end of its log."""
        tail = self.log_text().strip().splitlines()[-8:]
        return Failure("%s: DOSBox ended (code %s) before %s; its log ends:\n  %s"
                       % (self.name, self.process.returncode, what, "\n  ".join(tail)))

    def wait_for_file(self, name, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            ended = self.process.poll() is not None
            if os.path.exists(self.path(name)):
                return
            if ended:
                raise self.ended("%s appeared" % name)
            time.sleep(0.05)
        self.kill()
        raise Failure("%s did not appear within %d s" % (name, timeout))

    def wait_for_capture(self, suffix, count, timeout):
        """Waits until `count` files ending in `suffix` are in the capture folder."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            files = sorted(f for f in os.listdir(self.captures) if f.endswith(suffix))
            if len(files) >= count:
                return [os.path.join(self.captures, f) for f in files]
            if self.process.poll() is not None:
                raise self.ended("a capture was written")
            time.sleep(0.05)
        self.kill()
        raise Failure("no %s capture within %d s" % (suffix, timeout))

    def end_on_space(self, what="the run", tag="", timeout=30):
        """Presses the space bar until the batch has recorded the run's return
        code (OK<tag>.TXT or BAD<tag>.TXT), then waits for DOSBox to end."""
        deadline = time.time() + timeout
        while self.read("OK%s.TXT" % tag) is None and self.read("BAD%s.TXT" % tag) is None:
            check(time.time() < deadline, "%s did not end on the space bar" % what)
            self.key("space")
            time.sleep(0.7)
        self.wait(30)

    def wait(self, timeout):
        """Waits for DOSBox to end on its own (the batch ends with exit)."""
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Failure("DOSBox did not end within %d s" % timeout)
        self.log.close()

    def kill(self):
        if self.process and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGKILL)
            self.process.wait()


def return_code_lines(tag):
    """Batch lines that record whether the last program returned 0.

    DOSBox truncates a redirection target even when the IF is false, so each
    outcome gets a file of its own: OK<tag>.TXT holds "ok" exactly when the
    return code was 0.
    """
    return ["IF ERRORLEVEL 1 ECHO nonzero > BAD%s.TXT" % tag,
            "IF NOT ERRORLEVEL 1 ECHO ok > OK%s.TXT" % tag]


def returned_zero(session, tag):
    ok = session.read("OK%s.TXT" % tag) or b""
    bad = session.read("BAD%s.TXT" % tag) or b""
    return ok.strip() == b"ok" and bad.strip() == b""


# ------------------------------------------------------------------ PNG
def read_png(path):
    """An 8-bit indexed PNG as (width, height, rows of indices, palette)."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "%s is no PNG" % path)
    pos, idat, palette = 8, [], []
    width = height = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and colour == 3 and interlace == 0,
                  "%s: not an 8-bit indexed PNG" % path)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    raw = zlib.decompress(b"".join(idat))
    rows, previous, stride = [], bytearray(width), width + 1
    for y in range(height):
        kind, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for x in range(width):
            a = line[x - 1] if x else 0
            b = previous[x]
            c = previous[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows, palette


# ------------------------------------------------------------------ DRO
def read_dro(path):
    """The register writes of a DRO v2 file as a list of (register, value)."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"DBRAWOPL", "%s is no DRO capture" % path)
    high, low, commands, ms, hardware, fmt, compression, short_delay, long_delay, table = \
        struct.unpack("<HHIIBBBBBB", data[8:26])
    check((high, low) == (2, 0), "%s: DRO version %d.%d, not 2.0" % (path, high, low))
    codemap = data[26:26 + table]
    body = data[26 + table:]
    writes = []
    for i in range(0, len(body) - 1, 2):
        code, value = body[i], body[i + 1]
        if code in (short_delay, long_delay):
            continue
        register = codemap[code & 0x7F] | (0x100 if code & 0x80 else 0)
        writes.append((register, value))
    return writes
