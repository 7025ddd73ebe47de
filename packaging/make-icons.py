#!/usr/bin/env python3
"""The program's icon from its own picture of the globe.

  make-icons.py crop X Y SIZE screenshot.png picture.png
      cuts the square SIZE x SIZE at X,Y out of a screenshot (the globe filling it)
  make-icons.py icons picture.png FOLDER NAME
      writes FOLDER/<n>x<n>/apps/NAME.png for the hicolor sizes: the picture scaled by area
      averaging, with everything outside the globe's disc transparent

packaging/globe.png was cut from a 1280x1024 screenshot of the viewer:
  VELDARIS_FIXED_TIME=2026-06-21T10:00:00 VELDARIS_VIEW=15,25,16000 VELDARIS_FRAMES=30 \
    VELDARIS_SCREENSHOT=shot.png veldaris /t
  make-icons.py crop 336 200 624 shot.png packaging/globe.png

Only 8-bit RGB and RGBA PNG files without interlacing are read, which is what the program's
screenshots are. Standard library only, so the package build needs nothing else.
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SIGNATURE = b"\x89PNG\r\n\x1a\n"


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != SIGNATURE:
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise ValueError(f"{path}: truncated chunk")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise ValueError(f"{path}: no header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(f"{path}: only 8-bit RGB/RGBA without interlacing is read")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    if len(raw) < height * (stride + 1):
        raise ValueError(f"{path}: image data too short")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        unfilter(kind, row, previous, channels)
        rows.append(row)
        previous = row
    pixels = []
    for row in rows:
        for x in range(width):
            p = row[x * channels:(x + 1) * channels]
            pixels.append((p[0], p[1], p[2]))
    return width, height, pixels


def unfilter(kind, row, previous, bpp):
    if kind == 0:
        return
    for i in range(len(row)):
        left = row[i - bpp] if i >= bpp else 0
        up = previous[i]
        if kind == 1:
            row[i] = (row[i] + left) & 0xFF
        elif kind == 2:
            row[i] = (row[i] + up) & 0xFF
        elif kind == 3:
            row[i] = (row[i] + ((left + up) >> 1)) & 0xFF
        elif kind == 4:
            corner = previous[i - bpp] if i >= bpp else 0
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
            row[i] = (row[i] + pred) & 0xFF
        else:
            raise ValueError(f"unknown filter {kind}")


def write_png(path, width, height, rgba):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(rgba[y * width + x])
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if len(rgba[0]) == 4 else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def spans(source, target):
    """For each target pixel, the source pixels it covers and their weights (area averaging)."""
    scale = source / target
    out = []
    for t in range(target):
        a, b = t * scale, (t + 1) * scale
        parts = []
        for s in range(int(a), min(source, math.ceil(b))):
            w = min(b, s + 1) - max(a, s)
            if w > 0:
                parts.append((s, w / scale))
        out.append(parts)
    return out


def icon(size, width, pixels, side):
    cover = spans(side, size)
    centre, radius = size / 2.0, size / 2.0 - 0.5
    out = []
    for y in range(size):
        for x in range(size):
            r = g = b = 0.0
            for sy, wy in cover[y]:
                for sx, wx in cover[x]:
                    p = pixels[sy * width + sx]
                    w = wx * wy
                    r += p[0] * w
                    g += p[1] * w
                    b += p[2] * w
            # Coverage of the globe's disc, so the space around it is transparent.
            d = math.hypot(x + 0.5 - centre, y + 0.5 - centre)
            alpha = max(0.0, min(1.0, radius - d + 0.5))
            out.append((round(r), round(g), round(b), round(alpha * 255)))
    return out


def main(argv):
    if len(argv) == 7 and argv[1] == "crop":
        x, y, side = (int(v) for v in argv[2:5])
        width, height, pixels = read_png(argv[5])
        if x < 0 or y < 0 or side <= 0 or x + side > width or y + side > height:
            raise SystemExit("the square does not fit the screenshot")
        cut = [pixels[(y + j) * width + x + i] for j in range(side) for i in range(side)]
        write_png(argv[6], side, side, cut)
        return 0
    if len(argv) == 5 and argv[1] == "icons":
        width, height, pixels = read_png(argv[2])
        if width != height:
            raise SystemExit("the picture must be square")
        for size in SIZES:
            folder = os.path.join(argv[3], f"{size}x{size}", "apps")
            os.makedirs(folder, exist_ok=True)
            write_png(os.path.join(folder, argv[4] + ".png"), size, size, icon(size, width, pixels, width))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
