#!/usr/bin/env python3
"""Writes the installer's side picture (the welcome and last pages, 164 by
314 pixels, a 24-bit BMP as NSIS wants it) from the game's own pictures: the
bottom left of the stage's background with a soldier standing on it, twice
his size in the game.
    make_bitmap.py OUT.bmp BACKGROUND.png SOLDIER.png"""
import struct
import sys

from make_icon import read_png

WIDTH, HEIGHT = 164, 314


def main():
    out, background, soldier = sys.argv[1:4]
    bg_width, _, bg_rows = read_png(background)
    bg_height = len(bg_rows)
    if bg_width < WIDTH or bg_height < HEIGHT:
        raise SystemExit(f"{background} is smaller than {WIDTH}x{HEIGHT}")
    top = bg_height - HEIGHT
    picture = [bytearray(bg_rows[top + y][:WIDTH * 4]) for y in range(HEIGHT)]
    size, _, rows = read_png(soldier)
    scale = 2
    left, base = (WIDTH - size * scale) // 2, HEIGHT - 40 - size * scale
    for y in range(size * scale):
        for x in range(size * scale):
            r, g, b, a = rows[y // scale][(x // scale) * 4:(x // scale) * 4 + 4]
            at = (left + x) * 4
            line = picture[base + y]
            for i, value in enumerate((r, g, b)):
                line[at + i] = (value * a + line[at + i] * (255 - a) + 127) // 255
    stride = (WIDTH * 3 + 3) // 4 * 4
    pixels = b"".join(
        bytes(line[x + j] for x in range(0, WIDTH * 4, 4) for j in (2, 1, 0)) + bytes(stride - WIDTH * 3)
        for line in reversed(picture))
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(out, "wb") as bmp:
        bmp.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 14 + len(header)) + header + pixels)


main()
