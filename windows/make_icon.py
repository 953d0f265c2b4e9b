#!/usr/bin/env python3
"""Writes a Windows icon (.ico) from the game's square PNG icons, with every
size Windows asks for: 16 (title bar, Explorer's lists), 24 (the taskbar at
125 %), 32 (the taskbar, Alt+Tab), 48 (Explorer's medium icons) and 256
(large icons), besides the sizes given. A size not given is scaled down from
a given picture whose size is a whole multiple of it (each pixel the mean of
a square of pixels, weighted by their alpha), so the pictures stay the
game's own. The 256 pixel picture goes in as PNG, as Windows expects it;
the others as 32-bit bitmaps, which every part of Windows reads.
    make_icon.py OUT.ico IN.png ..."""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)


def read_png(path):
    """The picture's size and its RGBA rows (8-bit RGB or RGBA, not
    interlaced; RGB comes back opaque)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG picture")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA pictures, not interlaced")
    bpp = 4 if colour == 6 else 3
    raw, stride, rows, previous = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = row
        if bpp == 3:
            row = b"".join(bytes(row[x:x + 3]) + b"\xff" for x in range(0, stride, 3))
        rows.append(bytes(row))
    return width, data, rows


def scale_down(rows, source, size):
    """The picture at `size`: each pixel the alpha-weighted mean of a square."""
    step, out = source // size, []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            total, colour = 0, [0, 0, 0]
            for sy in range(y * step, (y + 1) * step):
                line = rows[sy]
                for sx in range(x * step, (x + 1) * step):
                    r, g, b, a = line[sx * 4:sx * 4 + 4]
                    total += a
                    colour[0] += r * a
                    colour[1] += g * a
                    colour[2] += b * a
            if total:
                row += bytes(round(c / total) for c in colour)
            else:
                row += b"\0\0\0"
            row.append(round(total / (step * step)))
        out.append(bytes(row))
    return out


def bitmap(rows, size):
    """An icon's bitmap entry: the header, BGRA rows bottom up, and the mask
    (all clear: the alpha says what shows)."""
    mask_stride = (size + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, size * size * 4 + mask_stride * size, 0, 0, 0, 0)
    pixels = b"".join(bytes(row[i + j] for i in range(0, len(row), 4) for j in (2, 1, 0, 3)) for row in reversed(rows))
    return header + pixels + bytes(mask_stride * size)


def main():
    out = sys.argv[1]
    given = {}
    for path in sys.argv[2:]:
        width, data, rows = read_png(path)
        given[width] = (data, rows)
    entries = []
    for size in sorted(set(SIZES) | set(given)):
        if size == 256 and size in given:
            entries.append((size, given[size][0]))
            continue
        sources = sorted(width for width in given if width >= size and width % size == 0)
        if not sources:
            raise SystemExit(f"no picture to make the {size} pixel icon from")
        rows = given[size][1] if size in given else scale_down(given[sources[0]][1], sources[0], size)
        entries.append((size, bitmap(rows, size)))
    header = struct.pack("<HHH", 0, 1, len(entries))
    offset = len(header) + 16 * len(entries)
    directory = b""
    for size, data in entries:
        # 256 is written as 0 in the one-byte fields.
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as icon:
        icon.write(header + directory + b"".join(data for _, data in entries))


if __name__ == "__main__":
    main()
