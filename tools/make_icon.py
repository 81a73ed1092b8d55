#!/usr/bin/env python3
"""Draws retrace's icon: a bold blocky white R with a dark shadow on rainbow
raster bars, in a rounded black square. A mark that reads at 16 pixels,
where the logo's lettering would not.

    tools/make_icon.py [--check] [FOLDER]     (default: dist/icons)

Writes FOLDER/retrace.svg and FOLDER/retrace-N.png for N = 16, 32, 48, 64,
128, 256 (8-bit RGBA). The pictures are drawn here from the shapes below,
each pixel given the exact part of it a rectangle covers (the square's
rounded corners sampled 16 times a pixel), and the PNGs hold no time, so
the same shapes give the same bytes. --check draws them aside and compares
with the folder's: exit 1 when one differs.
"""

import os
import struct
import sys
import tempfile
import zlib

GRID = 256  # the SVG's units; a PNG of N pixels scales them by N / 256
SIZES = (16, 32, 48, 64, 128, 256)
CORNER = 48  # the square's corner radius
BACKGROUND = (8, 8, 24)
SHADOW = (0, 0, 0)
LETTER = (255, 255, 255)
# The raster bars, top to bottom: the colours of the intro's rainbow lines.
BARS = ((232, 40, 40), (240, 130, 24), (240, 216, 32), (56, 200, 64),
        (32, 184, 216), (56, 88, 232), (168, 64, 216))
BAR_TOP, BAR_HEIGHT, BAR_STEP, BAR_LEFT, BAR_RIGHT = 28, 20, 30, 20, 236
# The R, six cells by seven with strokes two cells wide, each cell 24 units;
# its shadow 8 units down and right.
LETTER_ROWS = ("#####.",
               "##..##",
               "##..##",
               "#####.",
               "##.##.",
               "##..##",
               "##..##")
CELL, LETTER_LEFT, LETTER_TOP, SHADOW_OFFSET = 24, 52, 40, 8


def rectangles():
    """(x0, y0, x1, y1, colour) in grid units, painted in this order."""
    shapes = []
    for i, colour in enumerate(BARS):
        top = BAR_TOP + i * BAR_STEP
        shapes.append((BAR_LEFT, top, BAR_RIGHT, top + BAR_HEIGHT, colour))
    for offset, colour in ((SHADOW_OFFSET, SHADOW), (0, LETTER)):
        for row, cells in enumerate(LETTER_ROWS):
            column = 0
            while column < len(cells):
                if cells[column] != "#":
                    column += 1
                    continue
                end = column
                while end < len(cells) and cells[end] == "#":
                    end += 1
                x = LETTER_LEFT + offset
                y = LETTER_TOP + offset + row * CELL
                shapes.append((x + column * CELL, y, x + end * CELL, y + CELL, colour))
                column = end
    return shapes


def svg():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % (GRID, GRID, GRID, GRID),
             '<rect width="%d" height="%d" rx="%d" fill="#%02x%02x%02x"/>' % ((GRID, GRID, CORNER) + BACKGROUND)]
    for x0, y0, x1, y1, colour in rectangles():
        lines.append('<rect x="%d" y="%d" width="%d" height="%d" fill="#%02x%02x%02x"/>'
                     % ((x0, y0, x1 - x0, y1 - y0) + colour))
    lines.append("</svg>")
    return ("\n".join(lines) + "\n").encode("ascii")


def in_square(x, y):
    """Whether grid point (x, y) lies inside the rounded square."""
    cx = min(max(x, CORNER), GRID - CORNER)
    cy = min(max(y, CORNER), GRID - CORNER)
    return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def square_coverage(size):
    scale = GRID / size
    cover = [[1.0] * size for _ in range(size)]
    corner_pixels = int(CORNER / scale) + 1
    for py in range(size):
        for px in range(size):
            if corner_pixels <= px < size - corner_pixels or corner_pixels <= py < size - corner_pixels:
                continue
            inside = sum(in_square((px + (sx + 0.5) / 4) * scale, (py + (sy + 0.5) / 4) * scale)
                         for sy in range(4) for sx in range(4))
            cover[py][px] = inside / 16
    return cover


def overlap(a0, a1, pixel):
    return max(0.0, min(a1, pixel + 1) - max(a0, pixel))


def pixels(size):
    """Rows of (r, g, b, a) floats, premultiplied by alpha."""
    scale = size / GRID
    cover = square_coverage(size)
    image = [[tuple(c / 255 * cover[y][x] for c in BACKGROUND) + (cover[y][x],) for x in range(size)]
             for y in range(size)]
    for x0, y0, x1, y1, colour in rectangles():
        x0, y0, x1, y1 = x0 * scale, y0 * scale, x1 * scale, y1 * scale
        for py in range(int(y0), min(size, int(y1) + 1)):
            fy = overlap(y0, y1, py)
            if fy <= 0:
                continue
            for px in range(int(x0), min(size, int(x1) + 1)):
                a = fy * overlap(x0, x1, px)
                if a <= 0:
                    continue
                r, g, b, alpha = image[py][px]
                image[py][px] = (colour[0] / 255 * a + r * (1 - a), colour[1] / 255 * a + g * (1 - a),
                                 colour[2] / 255 * a + b * (1 - a), a + alpha * (1 - a))
    return image


def png(size):
    raw = bytearray()
    for row in pixels(size):
        raw.append(0)  # no filter
        for r, g, b, a in row:
            if a <= 0:
                raw += b"\0\0\0\0"
                continue
            raw += bytes(min(255, round(c / a * 255)) for c in (r, g, b)) + bytes([round(a * 255)])

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def draw(folder):
    os.makedirs(folder, exist_ok=True)
    files = {"retrace.svg": svg()}
    for size in SIZES:
        files["retrace-%d.png" % size] = png(size)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return sorted(files)


def main(argv):
    check = bool(argv) and argv[0] == "--check"
    if check:
        argv = argv[1:]
    folder = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dist", "icons")
    if not check:
        names = draw(folder)
        print("wrote %s in %s" % (", ".join(names), folder), file=sys.stderr)
        return 0
    with tempfile.TemporaryDirectory() as aside:
        stale = []
        for name in draw(aside):
            try:
                with open(os.path.join(folder, name), "rb") as f:
                    same = f.read() == open(os.path.join(aside, name), "rb").read()
            except FileNotFoundError:
                same = False
            if not same:
                stale.append(name)
    if stale:
        print("make_icon: not what tools/make_icon.py draws: %s in %s (run it and commit them)"
              % (" ".join(stale), folder), file=sys.stderr)
        return 1
    print("the icons in %s are up to date" % folder, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
