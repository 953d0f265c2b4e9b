"""Pixel pictures: the text-grid sprite format and a small PNG writer.

A sprite file (art/*.txt) is plain text:

    # comment
    scale 2                  each grid cell becomes a scale x scale block
    mirror                   optional: grid rows hold the left half and the
                             centre column; the right half is their mirror
    palette
    k  24  28  20            a one-character key and its red, green, blue
    .  transparent           the key for clear cells
    grid
    ....kkkk...              rows of keys
    overlay                  optional: rows laid over the mirrored grid from
    ......ww                 the left edge; '.' leaves the cell as it is

Pictures are lists of rows of (r, g, b, a) tuples.
"""

import struct
import zlib

TRANSPARENT = (0, 0, 0, 0)


def parse_sprite(text, name="sprite"):
    """Turns a sprite file into a picture (rows of RGBA tuples)."""
    scale = 1
    mirror = False
    palette = {}
    grid = []
    overlay = []
    section = None
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        words = line.split()
        if section is None or words[0] in ("scale", "mirror", "palette", "grid", "overlay"):
            if words[0] == "scale":
                scale = int(words[1])
            elif words[0] == "mirror":
                mirror = True
            elif words[0] in ("palette", "grid", "overlay"):
                section = words[0]
            else:
                raise ValueError(f"{name}: unexpected line {raw!r}")
            continue
        if section == "palette":
            key = words[0]
            if len(key) != 1:
                raise ValueError(f"{name}: palette key {key!r} is not one character")
            if words[1] == "transparent":
                palette[key] = TRANSPARENT
            else:
                r, g, b = (int(v) for v in words[1:4])
                palette[key] = (r, g, b, 255)
        elif section == "grid":
            grid.append(line.strip())
        else:
            overlay.append(line.strip())
    if mirror:
        grid = [row + row[-2::-1] for row in grid]
    width = len(grid[0])
    for i, row in enumerate(grid):
        if len(row) != width:
            raise ValueError(f"{name}: grid row {i} is {len(row)} wide, not {width}")
    cells = [list(row) for row in grid]
    for i, row in enumerate(overlay):
        if len(row) > width:
            raise ValueError(f"{name}: overlay row {i} is wider than the grid")
        for j, key in enumerate(row):
            if key != ".":
                cells[i][j] = key
    picture = []
    for i, row in enumerate(cells):
        for key in row:
            if key not in palette:
                raise ValueError(f"{name}: row {i} uses key {key!r} that the palette lacks")
        out = [palette[key] for key in row for _ in range(scale)]
        for _ in range(scale):
            picture.append(list(out))
    return picture


def blank(width, height, colour=TRANSPARENT):
    return [[colour] * width for _ in range(height)]


def scale_nearest(picture, width, height):
    """Stretches a picture without blur, as the game draws its targets."""
    src_h = len(picture)
    src_w = len(picture[0])
    return [[picture[y * src_h // height][x * src_w // width] for x in range(width)]
            for y in range(height)]


def blend_onto(dest, picture, left, top):
    """Draws a picture over dest with its alpha (for preview sheets)."""
    for y, row in enumerate(picture):
        dy = top + y
        if not 0 <= dy < len(dest):
            continue
        line = dest[dy]
        for x, (r, g, b, a) in enumerate(row):
            dx = left + x
            if a == 0 or not 0 <= dx < len(line):
                continue
            if a == 255:
                line[dx] = (r, g, b, 255)
            else:
                br, bg, bb, ba = line[dx]
                line[dx] = ((r * a + br * (255 - a)) // 255, (g * a + bg * (255 - a)) // 255,
                            (b * a + bb * (255 - a)) // 255, max(a, ba))


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(picture, alpha=True):
    """Encodes a picture as an 8-bit RGBA (or RGB) PNG; no time or text chunks,
    so the same picture always gives the same bytes."""
    height = len(picture)
    width = len(picture[0])
    raw = bytearray()
    for row in picture:
        raw.append(0)  # filter type None: pixel art repeats well without filters
        for r, g, b, a in row:
            raw += bytes((r, g, b, a)) if alpha else bytes((r, g, b))
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))


def svg_bytes(picture):
    """The picture as a scalable SVG: one square per pixel, runs of one colour
    along a row merged into one rectangle, edges kept sharp."""
    height = len(picture)
    width = len(picture[0])
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">\n']
    for y, row in enumerate(picture):
        x = 0
        while x < width:
            colour = row[x]
            run = 1
            while x + run < width and row[x + run] == colour:
                run += 1
            r, g, b, a = colour
            if a:
                opacity = "" if a == 255 else f' fill-opacity="{a / 255:.3f}"'
                out.append(f'<rect x="{x}" y="{y}" width="{run}" height="1" '
                           f'fill="#{r:02x}{g:02x}{b:02x}"{opacity}/>\n')
            x += run
    out.append("</svg>\n")
    return "".join(out).encode("ascii")
