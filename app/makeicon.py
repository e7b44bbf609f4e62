#!/usr/bin/env python3
"""Draws the program's icon, MAINICON.png, and the same picture as a Windows
icon file, MAINICON.ico (for the Windows programs' resources): a 32 x 32 picture in the standard
16-colour palette (4 bits per pixel) of a small solved nonogram, a heart on a
5 x 5 grid with its clues drawn as bars. Fuchsia, palette entry 13, is the
transparent colour: the PNG's transparency chunk gives it alpha 0.

Run it from anywhere; it writes the files beside itself. The output is
committed, so the build needs no Python."""
import os
import struct
import zlib

PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, NAVY, SILVER, GRAY, TRANSPARENT, WHITE = 0, 4, 7, 8, 13, 15
SIZE = 32

HEART = [
    ".X.X.",
    "XXXXX",
    "XXXXX",
    ".XXX.",
    "..X..",
]


def runs(cells):
    lengths, length = [], 0
    for cell in cells + ".":
        if cell == "X":
            length += 1
        elif length:
            lengths.append(length)
            length = 0
    return lengths


def draw():
    img = [[SILVER] * SIZE for _ in range(SIZE)]
    # Black frame with the four corner pixels cut away.
    for i in range(SIZE):
        img[0][i] = img[SIZE - 1][i] = img[i][0] = img[i][SIZE - 1] = BLACK
    for x, y in ((0, 0), (SIZE - 1, 0), (0, SIZE - 1), (SIZE - 1, SIZE - 1)):
        img[y][x] = TRANSPARENT
    # The grid: gray lines at 10, 14, ..., 30 around 3 x 3 cells.
    lines = [10 + 4 * i for i in range(6)]
    for y in range(10, 31):
        for x in range(10, 31):
            img[y][x] = GRAY if (x in lines or y in lines) else WHITE
    for row, text in enumerate(HEART):
        for col, cell in enumerate(text):
            if cell == "X":
                for dy in range(3):
                    for dx in range(3):
                        img[11 + 4 * row + dy][11 + 4 * col + dx] = BLACK
    # Column clues: one navy bar per run above the column, as long as the run.
    for col in range(5):
        x = 12 + 4 * col
        bottom = 8
        for length in reversed(runs("".join(HEART[r][col] for r in range(5)))):
            for y in range(bottom - length, bottom + 1):
                img[y][x] = NAVY
            bottom -= length + 2
    # Row clues: one navy bar per run left of the row, as long as the run.
    for row in range(5):
        y = 12 + 4 * row
        right = 8
        for length in reversed(runs(HEART[row])):
            for x in range(right - length, right + 1):
                img[y][x] = NAVY
            right -= length + 2
    return img


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(img):
    raw = b""
    for row in img:
        raw += b"\x00" + bytes((row[i] << 4) | row[i + 1] for i in range(0, SIZE, 2))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0)
    palette = b"".join(bytes(rgb) for rgb in PALETTE)
    alpha = bytes([255] * TRANSPARENT + [0])
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette) +
            chunk(b"tRNS", alpha) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(img):
    """One 16-colour image in an icon file: the directory entry, then the
    picture as a bottom-up 4-bit bitmap of twice the height (the colours,
    then the AND mask that marks the transparent pixels, which are black in
    the colours)."""
    colours = b""
    mask = b""
    for row in reversed(img):
        colours += bytes(((0 if row[i] == TRANSPARENT else row[i]) << 4) |
                         (0 if row[i + 1] == TRANSPARENT else row[i + 1])
                         for i in range(0, SIZE, 2))
        bits = 0
        for x, index in enumerate(row):
            if index == TRANSPARENT:
                bits |= 1 << (SIZE - 1 - x)
        mask += struct.pack(">I", bits)  # rows of 32 pixels: already 4-byte aligned
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                         len(colours) + len(mask), 0, 0, 16, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    image = header + palette + colours + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    picture = draw()
    with open(os.path.join(here, "MAINICON.png"), "wb") as f:
        f.write(png(picture))
    with open(os.path.join(here, "MAINICON.ico"), "wb") as f:
        f.write(ico(picture))
