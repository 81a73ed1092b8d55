#!/usr/bin/python3
"""`retrace --terminal` as a terminal shows it: the stream goes through a VT
parser (Debian's python3-pyte) in a pseudo-terminal, and the screen it paints
is checked.

- At 200 x 60 on the intro's first page, every letter of the page's title
  stands out from the background beside it (WCAG contrast ratio >= 3 between
  the letter's ink and the background, in each letter's own cells), so the
  title reads letter by letter. Where the letters are is taken from the same
  frame made headless.
- The colours follow what the terminal offers: COLORTERM=truecolor gives
  24-bit codes; without COLORTERM only 256-colour codes are sent.
- TERM=dumb is refused with exit code 2 and one line saying why.

usage: terminal_paint_test.py RETRACE [unittest args]"""
import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import zlib

import pyte

RETRACE = None
COLS, ROWS = 200, 60
FRAME_HZ = 25175000 / (800 * 449)
# The first page is on the screen from about 4 s to 7 s; the picture at 6 s.
SECONDS = 6.0
FRAME = int(SECONDS * FRAME_HZ)


def run_terminal(env, seconds, cols=COLS, rows=ROWS):
    """retrace --terminal in a pty of cols x rows for `seconds`, then q:
    (exit code, the bytes written to the terminal, stderr)."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    base = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "TERM")}
    child = subprocess.Popen([RETRACE, "--terminal"], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                             env={**base, "SDL_AUDIODRIVER": "dummy", **env}, start_new_session=True)
    os.close(slave)
    out, start, quit_sent = b"", time.monotonic(), False
    while True:
        if not quit_sent and time.monotonic() - start >= seconds:
            os.write(master, b"q")
            quit_sent = True
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                data = os.read(master, 1 << 16)
            except OSError:
                break
            if not data:
                break
            if not quit_sent:
                out += data
        elif child.poll() is not None:
            break
        if time.monotonic() - start > seconds + 30:
            child.kill()
            break
    code = child.wait()
    os.close(master)
    with child.stderr:
        return code, out, child.stderr.read().decode()


def read_png(path):
    """(indices, palette) of the recorder's 8-bit indexed PNG (no row filters)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, palette, width = 8, b"", b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width = struct.unpack(">I", body[:4])[0]
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    assert all(raw[y * (width + 1)] == 0 for y in range(len(raw) // (width + 1))), "row filters"
    return b"".join(raw[y * (width + 1) + 1:(y + 1) * (width + 1)] for y in range(len(raw) // (width + 1))), palette


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def title_letters(indices, palette):
    """The rows and the column spans of the first text line below the logo:
    the first band of rows (from row 150) where more than 3 pixels are lit."""
    lit = lambda x, y: sum(palette[3 * indices[y * 320 + x] + k] for k in range(3)) > 60
    rows = [y for y in range(150, 370) if sum(lit(x, y) for x in range(320)) > 3]
    band = [rows[0]]
    while band[-1] + 1 in rows:
        band.append(band[-1] + 1)
    columns = [x for x in range(320) if any(lit(x, y) for y in band)]
    letters, start = [], columns[0]
    for a, b in zip(columns, columns[1:] + [None]):
        if b != a + 1:
            letters.append((start, a))
            start = b
    return band, letters


def half_cells(screen):
    """The painted screen as rows of half-cells: [2 * rows][cols] of RGB."""
    def rgb(name, default):
        if name == "default":
            return default
        if re.fullmatch(r"[0-9a-fA-F]{6}", name):
            return tuple(int(name[i:i + 2], 16) for i in (0, 2, 4))
        return {"black": (0, 0, 0), "white": (255, 255, 255)}.get(name, default)

    out = [[None] * screen.columns for _ in range(2 * screen.lines)]
    for r in range(screen.lines):
        for c in range(screen.columns):
            ch = screen.buffer[r][c]
            fg, bg = rgb(ch.fg, (255, 255, 255)), rgb(ch.bg, (0, 0, 0))
            top, bottom = {"\u2580": (fg, bg), "\u2584": (bg, fg), "\u2588": (fg, fg)}.get(ch.data, (bg, bg))
            out[2 * r][c], out[2 * r + 1][c] = top, bottom
    return out


def paint(stream):
    screen = pyte.Screen(COLS, ROWS)
    pyte.ByteStream(screen).feed(stream)
    return screen


class TerminalPaint(unittest.TestCase):
    def test_the_title_reads_letter_by_letter_at_200_by_60(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([RETRACE, "--frames", str(FRAME), "--png", tmp], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            band, letters = title_letters(*read_png(f"{tmp}/frame-{FRAME:06d}.png"))
        self.assertGreaterEqual(len(letters), 5, "the page's title")
        code, stream, err = run_terminal({"TERM": "xterm-256color", "COLORTERM": "truecolor"}, SECONDS)
        self.assertEqual(code, 0, err)
        halves = half_cells(paint(stream))
        # 200 x 60 cells hold a 160 x 60-cell picture (320 x 120 half-cells)
        # from column 21: a cell is 2 frame columns, a half-cell 10/3 rows.
        left, width, height = (COLS - 160) // 2, 160, 2 * ROWS
        cell_x = lambda x: left + x * width // 320
        half_y = lambda y: y * height // 400
        rows = range(half_y(band[0]), half_y(band[-1]) + 1)
        background = halves[rows[0]][cell_x(letters[0][0]) - 2]
        for i, (x0, x1) in enumerate(letters):
            cells = [halves[r][c] for r in rows for c in range(cell_x(x0), cell_x(x1) + 1)]
            ink = max(cells, key=luminance)
            self.assertGreaterEqual(contrast(ink, background), 3.0,
                                    f"letter {i} (frame columns {x0}-{x1}): ink {ink} on {background}")
        # Between two letters the background shows, where a whole cell lies
        # in the gap.
        for (_, a1), (b0, _) in zip(letters, letters[1:]):
            gap = [c for c in range(cell_x(a1) + 1, cell_x(b0)) if (c - left) * 2 > a1 and (c - left) * 2 + 1 < b0]
            for c in gap:
                column = [halves[r][c] for r in rows]
                self.assertLess(max(contrast(h, background) for h in column), 1.5, f"the gap at column {c}")

    def test_colours_as_the_terminal_offers_them(self):
        true_colour = re.compile(rb"\x1b\[[0-9;]*[34]8;2;")
        palette = re.compile(rb"\x1b\[[0-9;]*[34]8;5;\d+")
        for env, want_24 in (({"TERM": "xterm-256color", "COLORTERM": "truecolor"}, True),
                             ({"TERM": "xterm-256color", "COLORTERM": "24bit"}, True),
                             ({"TERM": "xterm-256color"}, False),
                             ({"TERM": "xterm"}, False)):
            with self.subTest(env=env):
                code, stream, err = run_terminal(env, 1.5, 100, 30)
                self.assertEqual(code, 0, err)
                self.assertGreater(len(stream), 10000)
                self.assertEqual(bool(true_colour.search(stream)), want_24)
                self.assertEqual(bool(palette.search(stream)), not want_24)

    def test_a_dumb_terminal_is_refused(self):
        code, stream, err = run_terminal({"TERM": "dumb"}, 0.5, 80, 24)
        self.assertEqual(code, 2)
        self.assertIn("TERM=dumb", err)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertNotIn(b"\x1b[", stream, "nothing drawn")


if __name__ == "__main__":
    RETRACE = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=2)
