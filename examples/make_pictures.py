#!/usr/bin/env python3
"""Draws the example pictures of tessar: 80 x 25 cells of CP437 characters
with ANSI colour sequences, each file ending with a SAUCE record.

    python3 examples/make_pictures.py      # rewrites examples/*.ans

The output is deterministic, so the committed files are exactly what this
script writes. Every row is written as 80 cells in a row (the loader wraps at
column 80), with a colour sequence only where the attribute changes.
"""

import math
import os
import random

W, H = 80, 25

# PC colour numbers
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGRAY = range(8)
DGRAY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

# PC colour -> ANSI colour digit
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

FULL, DARK, MEDIUM, LIGHT = 0xDB, 0xB2, 0xB1, 0xB0
LOWER, UPPER = 0xDC, 0xDF


def attr(fg, bg=BLACK):
    return (bg << 4) | fg


class Canvas:
    def __init__(self, fill=(attr(LGRAY), ord(" "))):
        self.cells = [[fill for _ in range(W)] for _ in range(H)]

    def put(self, x, y, a, ch):
        """Column x and row y from 0."""
        if 0 <= x < W and 0 <= y < H:
            self.cells[y][x] = (a, ch if isinstance(ch, int) else ord(ch))

    def text(self, x, y, a, s):
        for i, c in enumerate(s):
            self.put(x + i, y, a, c)

    def encode(self):
        out = bytearray()
        cur = None
        for row in self.cells:
            for a, ch in row:
                if a != cur:
                    fg, bg = a & 15, (a >> 4) & 7
                    codes = ["0"]
                    if fg >= 8:
                        codes.append("1")
                    codes.append("3%d" % ANSI[fg & 7])
                    codes.append("4%d" % ANSI[bg])
                    out += b"\x1b[" + ";".join(codes).encode() + b"m"
                    cur = a
                out.append(ch)
        out += b"\x1b[0m"
        return bytes(out)


def sauce(title, comments=()):
    """Byte 26, an optional comment block, then the 128-byte record."""
    rec = bytearray(b"SAUCE00")
    rec += title.encode().ljust(35)[:35]
    rec += b"tessar project".ljust(20)
    rec += b"tessar examples".ljust(20)
    rec += b"20240101"
    rec += (0).to_bytes(4, "little")  # file size: left 0 (unknown)
    rec += bytes([1, 1])  # character, ANSi
    rec += (W).to_bytes(2, "little") + (H).to_bytes(2, "little")
    rec += bytes(4)
    rec += bytes([len(comments), 0])
    rec += b"IBM VGA".ljust(22, b"\0")
    assert len(rec) == 128
    block = b""
    if comments:
        block = b"COMNT" + b"".join(c.encode().ljust(64)[:64] for c in comments)
    return b"\x1a" + block + bytes(rec)


def sunset():
    c = Canvas()
    sky = [
        (BLUE, BLACK, LIGHT), (BLUE, BLACK, MEDIUM), (BLUE, MAGENTA, DARK),
        (MAGENTA, BLUE, MEDIUM), (MAGENTA, BLUE, LIGHT), (LMAGENTA, MAGENTA, LIGHT),
        (RED, MAGENTA, MEDIUM), (RED, MAGENTA, LIGHT), (LRED, RED, LIGHT),
        (BROWN, RED, MEDIUM), (YELLOW, RED, LIGHT), (YELLOW, BROWN, LIGHT),
        (YELLOW, BROWN, MEDIUM),
    ]
    for y, (fg, bg, ch) in enumerate(sky):
        for x in range(W):
            c.put(x, y, attr(fg, bg), ch)
    # the sun, half sunk behind the horizon at row 13
    cx, cy, r = 40, 11.5, 6.5
    for y in range(0, 13):
        for x in range(W):
            d = math.hypot((x - cx) / 2.0, y - cy)
            if d < r - 1:
                c.put(x, y, attr(YELLOW, BROWN), FULL)
            elif d < r:
                c.put(x, y, attr(YELLOW, RED), DARK)
    # sea: waves and the sun's reflection
    rnd = random.Random(7)
    for y in range(13, 22):
        for x in range(W):
            ch, a = ord(" "), attr(LBLUE, BLUE)
            if rnd.random() < 0.18:
                ch, a = ord("~"), attr(LCYAN if rnd.random() < 0.5 else CYAN, BLUE)
            half = 9 - (y - 13)
            if abs(x - cx) < half and (x + y) % 3 != 0:
                ch, a = (LOWER if y % 2 else UPPER), attr(YELLOW if y < 17 else BROWN, BLUE)
            c.put(x, y, a, ch)
    # beach
    for y in range(22, 25):
        for x in range(W):
            c.put(x, y, attr(YELLOW, BROWN), LIGHT if (x * 7 + y) % 5 else MEDIUM)
    c.text(25, 23, attr(WHITE, BROWN), " tessar example: SUNSET ")
    return c


def night():
    c = Canvas((attr(LGRAY, BLACK), ord(" ")))
    rnd = random.Random(42)
    for _ in range(90):
        x, y = rnd.randrange(W), rnd.randrange(14)
        ch = rnd.choice("..*+\xf9\xfa")
        col = rnd.choice([WHITE, LGRAY, DGRAY, YELLOW, LCYAN])
        c.put(x, y, attr(col), ord(ch))
    # a crescent moon: a disc with a second, shifted disc cut out of it
    for y in range(1, 9):
        for x in range(58, 78):
            if math.hypot((x - 67.5) / 2.0, y - 4.5) < 3.8 and math.hypot((x - 70.5) / 2.0, y - 3.8) >= 3.2:
                c.put(x, y, attr(WHITE), FULL)
    # skyline
    x = 0
    rnd = random.Random(3)
    while x < W:
        w = rnd.randrange(4, 10)
        top = rnd.randrange(9, 17)
        col = rnd.choice([DGRAY, BLUE, LGRAY])
        for bx in range(x, min(W, x + w)):
            for y in range(top, H):
                c.put(bx, y, attr(col, BLACK), FULL)
        for wy in range(top + 1, H - 1, 2):
            for wx in range(x + 1, min(W, x + w) - 1, 2):
                if rnd.random() < 0.55:
                    c.put(wx, wy, attr(YELLOW, BLACK if col != LGRAY else LGRAY), 0xFE)
        x += w + rnd.randrange(0, 2)
    c.text(1, 0, attr(LCYAN), "tessar example: NIGHT")
    for x in range(W):
        c.put(x, 24, attr(GREEN, BLACK), LOWER)
    return c


FONT = {
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  "],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
    "S": [" ####", "#    ", " ### ", "    #", "#### "],
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
    "R": ["#### ", "#   #", "#### ", "#  # ", "#   #"],
}


def rainbow():
    c = Canvas()
    bands = [(LRED, RED), (YELLOW, BROWN), (LGREEN, GREEN), (LCYAN, CYAN), (LBLUE, BLUE), (LMAGENTA, MAGENTA)]
    for y in range(H):
        for x in range(W):
            fg, bg = bands[((x // 2) + y) // 3 % len(bands)]
            c.put(x, y, attr(fg, bg), [LIGHT, MEDIUM, DARK][(x + y) % 3])
    word = "TESSAR"
    left = (W - (len(word) * 12 - 2)) // 2
    for y in range(8, 13):
        for x in range(left - 2, left + len(word) * 12):
            c.put(x, y, attr(DGRAY), ord(" "))
    for i, letter in enumerate(word):
        for gy, line in enumerate(FONT[letter]):
            for gx, px in enumerate(line):
                if px == "#":
                    for dx in range(2):
                        c.put(left + i * 12 + gx * 2 + dx, 8 + gy, attr(WHITE, BLACK), FULL)
    # a black frame round the word
    for x in range(left - 2, left + len(word) * 12):
        c.put(x, 7, attr(DGRAY), UPPER)
        c.put(x, 13, attr(DGRAY), LOWER)
    c.text(22, 16, attr(WHITE, BLACK), " ANSI art player for Linux terminals ")
    c.text(27, 18, attr(BLACK, LGRAY), " tessar example: RAINBOW ")
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pictures = [
        ("sunset.ans", sunset(), sauce("Sunset")),
        ("night.ans", night(), sauce("Night", ["A city skyline under the moon.", "Drawn for tessar."])),
        ("rainbow.ans", rainbow(), sauce("Rainbow")),
    ]
    for name, canvas, trailer in pictures:
        with open(os.path.join(here, name), "wb") as f:
            f.write(canvas.encode() + trailer)


if __name__ == "__main__":
    main()
