#!/usr/bin/env python3
"""Writes the image fixtures of the graphics tests into this folder.

PNGs are written here byte by byte (zlib only), each with a NAME.bgra beside
it: the pixels a decoder must give, as little-endian 0xAARRGGBB words (bytes
blue, green, red, alpha), row by row, with bit 0 of blue cleared as every
decoded image has it. JPEGs come from cjpeg (libjpeg-turbo-progs); their
expected pixels are djpeg's RGB output (NAME.ppm), which the library's default
decode reproduces exactly.

Run it again only to change the fixtures; the tests read the files as they are.
"""
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def pack_row(samples, depth):
    """One row of samples (ints) at the bit depth, packed big-endian."""
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out = bytearray()
    per_byte = 8 // depth
    for i in range(0, len(samples), per_byte):
        byte = 0
        group = samples[i:i + per_byte]
        for j, s in enumerate(group):
            byte |= s << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png_bytes(width, height, colour, depth, pixels, plte=None, trns=None, interlace=False):
    """pixels[y][x] is a tuple of samples for the colour type."""
    def scan(rows):
        raw = bytearray()
        for row in rows:
            flat = [s for p in row for s in p]
            raw.append(0)  # filter: none
            raw += pack_row(flat, depth)
        return bytes(raw)

    if interlace:
        raw = b""
        for x0, y0, dx, dy in ADAM7:
            rows = [[pixels[y][x] for x in range(x0, width, dx)] for y in range(y0, height, dy)]
            rows = [r for r in rows if r]
            raw += scan(rows)
    else:
        raw = scan(pixels)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 1 if interlace else 0))
    if plte is not None:
        data += chunk(b"PLTE", b"".join(bytes(c) for c in plte))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    return data


def bgra(rows):
    """Expected words from (r, g, b, a) tuples."""
    out = bytearray()
    for row in rows:
        for r, g, b, a in row:
            out += bytes((b & 0xFE, g, r, a))
    return bytes(out)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def fixture(name, width, height, colour, depth, pixels, expected, **kw):
    write(name + ".png", png_bytes(width, height, colour, depth, pixels, **kw))
    write(name + ".bgra", bgra(expected))


def main():
    # RGB without alpha: alpha 255 everywhere; odd blues check the mark clear.
    w, h = 5, 4
    px = [[((x * 60) % 256, (y * 70) % 256, (x * 13 + y * 29) % 256) for x in range(w)] for y in range(h)]
    fixture("rgb8", w, h, 2, 8, px, [[p + (255,) for p in row] for row in px])

    # RGBA: straight alpha comes through unchanged.
    px = [[(x * 50, y * 60, 255 - x * 40, (x * 64 + y * 32) % 256) for x in range(w)] for y in range(h)]
    fixture("rgba8", w, h, 6, 8, px, px)

    # Palette with transparency: the palette's alpha values, 255 past the tRNS.
    plte = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (17, 34, 51)]
    alphas = bytes([0, 128, 255, 64])
    w, h = 4, 3
    idx = [[(x + y * 2) % 5 for x in range(w)] for y in range(h)]
    exp = [[plte[i] + ((alphas[i] if i < len(alphas) else 255),) for i in row] for row in idx]
    fixture("palette_trns", w, h, 3, 8, [[(i,) for i in row] for row in idx], exp, plte=plte, trns=alphas)

    # A 2-bit palette without transparency.
    idx = [[(x + y) % 4 for x in range(w)] for y in range(h)]
    exp = [[plte[i] + (255,) for i in row] for row in idx]
    fixture("palette_2bit", w, h, 3, 2, [[(i,) for i in row] for row in idx], exp, plte=plte[:4])

    # 16-bit grey: stripped to the high byte, grey to RGB.
    w, h = 4, 2
    vals = [[(x * 20000 + y * 7001) % 65536 for x in range(w)] for y in range(h)]
    exp = [[(v >> 8, v >> 8, v >> 8, 255) for v in row] for row in vals]
    fixture("grey16", w, h, 0, 16, [[(v,) for v in row] for row in vals], exp)

    # 1-bit grey with a transparent value.
    w, h = 9, 2
    bits = [[(x + y) % 2 for x in range(w)] for y in range(h)]
    exp = [[(255 * b, 255 * b, 255 * b, 0 if b == 1 else 255) for b in row] for row in bits]
    fixture("grey1_trns", w, h, 0, 1, [[(b,) for b in row] for row in bits], exp, trns=struct.pack(">H", 1))

    # Grey with alpha.
    w, h = 3, 3
    px = [[(x * 100, y * 120) for x in range(w)] for y in range(h)]
    exp = [[(g, g, g, a) for g, a in row] for row in px]
    fixture("grey_alpha", w, h, 4, 8, px, exp)

    # Interlaced and its plain twin.
    w, h = 11, 9
    px = [[((x * 23) % 256, (y * 29) % 256, (x * y * 7) % 256, (x * 31 + y * 17) % 256) for x in range(w)]
          for y in range(h)]
    fixture("adam7", w, h, 6, 8, px, px, interlace=True)
    fixture("adam7_twin", w, h, 6, 8, px, px)

    # The width limit and one past it.
    for width in (1920, 1921):
        px = [[(x % 256, y, 7, 255) for x in range(width)] for y in range(2)]
        fixture("wide%d" % width, width, 2, 6, 8, px, px)

    # Around the smallest blitter image (16384 bytes): 32 × 32 and 64 × 64.
    for side in (32, 64):
        px = [[(x * 4, y * 4, 100, 64 + x) for x in range(side)] for y in range(side)]
        fixture("rgba%d" % side, side, side, 6, 8, px, px)

    # Cut in the middle of the image data; shorter than the signature; a GIF.
    whole = png_bytes(5, 4, 6, 8, [[(1, 2, 3, 4)] * 5] * 4)
    write("truncated.png", whole[:len(whole) - 20])
    write("short.png", whole[:3])
    write("not-png.gif", b"GIF89a\x01\x00\x01\x00\x00\x00\x00;")

    # JPEGs from a smooth picture with some detail.
    def ppm(name, width, height, f):
        data = b"P6\n%d %d\n255\n" % (width, height)
        data += bytes(c for y in range(height) for x in range(width) for c in f(x, y))
        path = os.path.join(HERE, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def photo(x, y):
        return ((x * 4) % 256, (y * 5) % 256, ((x + y) * 3) % 256)

    src = ppm("photo-src.ppm", 64, 48, photo)
    jpegs = {
        "photo.jpg": ["-quality", "90"],
        "progressive.jpg": ["-quality", "90", "-progressive"],
        "grey.jpg": ["-quality", "90", "-grayscale"],
    }
    for name, args in jpegs.items():
        subprocess.run(["cjpeg"] + args + ["-outfile", os.path.join(HERE, name), src], check=True)
        subprocess.run(["djpeg", "-ppm", "-outfile", os.path.join(HERE, name[:-4] + ".ppm"),
                        os.path.join(HERE, name)], check=True)
    src = ppm("photo-src.ppm", 96, 64, photo)
    subprocess.run(["cjpeg", "-quality", "90", "-outfile", os.path.join(HERE, "photo96.jpg"), src], check=True)
    subprocess.run(["djpeg", "-ppm", "-outfile", os.path.join(HERE, "photo96.ppm"), os.path.join(HERE, "photo96.jpg")],
                   check=True)
    for width in (1920, 1921):
        path = ppm("wide-src.ppm", width, 8, photo)
        subprocess.run(["cjpeg", "-quality", "50", "-outfile", os.path.join(HERE, "wide%d.jpg" % width), path],
                       check=True)
        os.remove(path)
    os.remove(src)
    with open(os.path.join(HERE, "photo.jpg"), "rb") as f:
        whole = f.read()
    write("header-cut.jpg", whole[:40])


if __name__ == "__main__":
    main()
