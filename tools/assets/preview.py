"""Preview sheet of the pictures as a player sees them (not part of the game).

Draws every target picture at 50 and at 90 pixels, stretched without blur as
the game draws them, on a patch of the background and on the white panel,
and at its own size on black as the tutorial shows it; plus the crosshair on
the background and on white. Writes one PNG (default /tmp/varnholt-preview.png).

    python3 tools/assets/preview.py [out.png] [zoom]
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean

import pixels

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TARGETS = ["teki1", "teki2", "teki3", "gunni", "kibako2", "kibako3"]


def load_png(path):
    """Reads back one of our own PNGs (8-bit RGB/RGBA, filter 0)."""
    import struct
    import zlib
    data = open(path, "rb").read()
    pos = 8
    idat = b""
    while pos < len(data):
        length, = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, _, colour_type = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    channels = 4 if colour_type == 6 else 3
    stride = width * channels + 1
    picture = []
    for y in range(height):
        row = raw[y * stride + 1:(y + 1) * stride]
        picture.append([tuple(row[x * channels:(x + 1) * channels]) + ((255,) if channels == 3 else ())
                        for x in range(width)])
    return picture


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/varnholt-preview.png"
    zoom = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    img = os.path.join(ROOT, "img")
    bg = load_png(os.path.join(img, "bg.png"))
    cell = 100
    width = cell * 5 + 20
    height = cell * (len(TARGETS) + 1) + 20
    sheet = pixels.blank(width, height, (40, 40, 40, 255))
    for i, name in enumerate(TARGETS):
        picture = load_png(os.path.join(img, name + ".png"))
        top = 10 + i * cell
        # background patch taken from rows where targets walk, then white
        for col in range(4):
            left = 10 + col * cell
            if col < 2:
                src_y = [60, 260, 440, 150, 330, 480][i] + (col * 20)
                for y in range(cell):
                    for x in range(cell):
                        sheet[top + y][left + x] = bg[src_y + y][(left + x + i * 90) % 700]
            else:
                for y in range(cell):
                    for x in range(cell):
                        sheet[top + y][left + x] = (255, 255, 255, 255)
        for y in range(cell):
            for x in range(cell):
                sheet[top + y][10 + 4 * cell + x] = (0, 0, 0, 255)
        for col, size in enumerate([50, 90, 50, 90, 50]):
            left = 10 + col * cell + (cell - size) // 2
            pixels.blend_onto(sheet, pixels.scale_nearest(picture, size, size), left, top + (cell - size) // 2)
    cursor = load_png(os.path.join(img, "cur.png"))
    top = 10 + len(TARGETS) * cell
    for col in range(4):
        left = 10 + col * cell
        for y in range(cell):
            for x in range(cell):
                sheet[top + y][left + x] = bg[200 + y][left + x] if col % 2 == 0 else (255, 255, 255, 255)
        pixels.blend_onto(sheet, cursor, left + 50 - 29, top + 50 - 28)
        # the mouse point itself, one magenta pixel, to check the centring
        sheet[top + 50][left + 50] = (255, 0, 255, 255)
    if zoom > 1:
        sheet = pixels.scale_nearest(sheet, width * zoom, height * zoom)
    with open(out, "wb") as f:
        f.write(pixels.png_bytes(sheet))
    print(out)


if __name__ == "__main__":
    main()
