#!/usr/bin/env python3
"""Runs `retrace --terminal` in a pseudo-terminal of a given size for a given
time and counts the bytes it writes; optionally keeps the stream and paints
the screen as it stands at chosen moments into PPM pictures (one cell = a
column of two picture pixels, the block's two colours), to see what a
terminal of that size shows.

  bench/terminal_bytes.py RETRACE [--size 200x60] [--seconds 10]
                          [--stream FILE] [--paint SECONDS --paint-to FILE.ppm]...
                          [retrace options...]
"""
import argparse
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import fcntl
import time


def run(retrace, cols, rows, seconds, extra):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    env = dict(os.environ, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
    child = subprocess.Popen([retrace, "--terminal", *extra], stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                             env=env, start_new_session=True)
    os.close(slave)
    chunks = []  # (time since start, bytes)
    start = time.monotonic()
    stopped = False
    while True:
        now = time.monotonic() - start
        if not stopped and now >= seconds:
            child.send_signal(signal.SIGINT)
            stopped = True
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                data = os.read(master, 1 << 16)
            except OSError:
                break
            if not data:
                break
            chunks.append((now, data))
        elif child.poll() is not None:
            break
    child.wait()
    os.close(master)
    return chunks


CSI = re.compile(rb"\x1b\[([0-9;?]*)([A-Za-z])")
UPPER, LOWER, FULL = ("\u2580".encode(), "\u2584".encode(), "\u2588".encode())


def paint(stream, cols, rows):
    """The cells after `stream`: (top, bottom) colours per cell."""
    black = (0, 0, 0)
    cells = [[(black, black)] * cols for _ in range(rows)]
    fg, bg = black, black
    r = c = 0
    i = 0
    while i < len(stream):
        if stream[i] == 0x1B:
            m = CSI.match(stream, i)
            if not m:
                i += 1
                continue
            params, cmd = m.group(1).decode(), m.group(2).decode()
            if cmd == "H":
                parts = [int(p) if p else 1 for p in params.split(";")] if params else [1, 1]
                r, c = parts[0] - 1, (parts[1] - 1 if len(parts) > 1 else 0)
            elif cmd == "C":
                c += int(params or 1)
            elif cmd == "m":
                p = [int(x) if x else 0 for x in params.split(";")] if params else [0]
                k = 0
                while k < len(p):
                    if p[k] in (38, 48) and k + 4 < len(p) and p[k + 1] == 2:
                        colour = (p[k + 2], p[k + 3], p[k + 4])
                        if p[k] == 38:
                            fg = colour
                        else:
                            bg = colour
                        k += 5
                    else:
                        k += 1
            elif cmd == "J":
                cells = [[(black, black)] * cols for _ in range(rows)]
            i = m.end()
        elif stream.startswith((UPPER, LOWER, FULL), i):
            if 0 <= r < rows and 0 <= c < cols:
                block = stream[i:i + 3]
                cells[r][c] = (fg, bg) if block == UPPER else (bg, fg) if block == LOWER else (fg, fg)
            c += 1
            i += 3
        elif stream[i] == 0x20:
            if 0 <= r < rows and 0 <= c < cols:
                cells[r][c] = (bg, bg)
            c += 1
            i += 1
        else:
            i += 1
    return cells


def write_ppm(path, cells, cols, rows):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (cols, rows * 2))
        for row in cells:
            f.write(b"".join(bytes(top) for top, _ in row))
            f.write(b"".join(bytes(bottom) for _, bottom in row))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("retrace")
    ap.add_argument("--size", default="200x60")
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--stream")
    ap.add_argument("--paint", type=float, action="append", default=[])
    ap.add_argument("--paint-to", action="append", default=[])
    a, extra = ap.parse_known_args()
    a.extra = [x for x in extra if x != "--"]
    cols, rows = (int(v) for v in a.size.split("x"))
    chunks = run(a.retrace, cols, rows, a.seconds, a.extra)
    total = sum(len(d) for _, d in chunks)
    # A picture goes out in one write: reads closer together than 4 ms
    # belong to one picture.
    pictures = sum(1 for k, (t, _) in enumerate(chunks) if k == 0 or t - chunks[k - 1][0] > 0.004)
    print(f"{a.size}, {a.seconds:g} s: {total:,} bytes ({total / a.seconds / 1e6:.3f} MB/s), "
          f"about {pictures / a.seconds:.0f} pictures a second")
    if a.stream:
        with open(a.stream, "wb") as f:
            for _, d in chunks:
                f.write(d)
    for when, path in zip(a.paint, a.paint_to):
        stream = b"".join(d for t, d in chunks if t <= when)
        write_ppm(path, paint(stream, cols, rows), cols, rows)


if __name__ == "__main__":
    sys.exit(main())
