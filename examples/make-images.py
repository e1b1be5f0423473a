#!/usr/bin/env python3
"""Draws the PNG files of the examples: the border pieces of the system
graphics, the demo project's icons and bitmaps and the setup pages' images.
Plain Python (zlib only), so the output is the same on every machine; run it
from anywhere and commit what it writes."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BORDERS = os.path.join(HERE, "user/__system/graphics/borders")
PROJECT_IMAGES = os.path.join(HERE, "user/QELPanel/images")
CURSORS = os.path.join(HERE, "user/__system/graphics/cursors")
SETUP_IMAGES = os.path.join(HERE, "user/__system/pages/res800x480/images")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); rows are stored with the Up filter, so
    images whose rows repeat (gradients, edges) stay a few hundred bytes."""
    rows = []
    previous = bytes(width * 4)
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row.extend(max(0, min(255, int(round(c)))) for c in pixel(x, y))
        up = bytes((row[i] - previous[i]) & 0xFF for i in range(len(row)))
        rows.append(b"\x02" + up)
        previous = bytes(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    data += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre lies `distance` inside an edge."""
    return max(0.0, min(1.0, distance + 0.5))


# --- Borders -----------------------------------------------------------------
# Each border is eight pieces (edges l r t b, corners tl tr bl br). Alpha
# pieces are grey with the same alpha, so the coverage reads alike from the
# alpha channel or from the grey level; the state's border colour paints them.

def border_pieces(base, size, shape, alpha_only):
    """shape(x, y) over a (2 size) x (2 size) square -> (r, g, b, a) or a
    coverage number; the pieces are cut out of that square."""
    full = 2 * size
    edge_length = 4
    pieces = {
        "tl": (0, 0, size, size),
        "tr": (size, 0, size, size),
        "bl": (0, size, size, size),
        "br": (size, size, size, size),
        "l": (0, size - 1, size, 1),
        "r": (size, size - 1, size, 1),
        "t": (size - 1, 0, 1, size),
        "b": (size - 1, size, 1, size),
    }
    for name, (x0, y0, w, h) in pieces.items():
        # Edges repeat their one-pixel strip along their length.
        along_x = name in ("t", "b")
        along_y = name in ("l", "r")
        width = edge_length if along_x else w
        height = edge_length if along_y else h

        def pixel(x, y, x0=x0, y0=y0, along_x=along_x, along_y=along_y):
            sx = x0 + (0 if along_x else x)
            sy = y0 + (0 if along_y else y)
            value = shape(sx, sy, full)
            if alpha_only:
                a = 255 * value
                return (a, a, a, a)
            return value

        suffix = "_alpha.png" if alpha_only else ".png"
        write_png(os.path.join(BORDERS, base + "_" + name + suffix), width, height, pixel)


def ring(thickness, radius):
    """A rounded frame `thickness` wide whose outer corners have `radius`."""

    def shape(x, y, full):
        if radius:
            cx = min(max(x + 0.5, radius), full - radius)
            cy = min(max(y + 0.5, radius), full - radius)
            depth = radius - math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        else:
            depth = min(x + 0.5, y + 0.5, full - x - 0.5, full - y - 0.5)
        # depth: how far inside the outer outline the pixel's centre lies
        return coverage(depth) * coverage(thickness - depth)

    return shape


def bevel(raised):
    """A 4-pixel bevel: light on the top and left, dark on the bottom and right
    (the other way round when pressed in), drawn in its own colours."""
    light = (255, 255, 255, 200)
    dark = (0, 0, 0, 170)
    mid = (255, 255, 255, 0)

    def shape(x, y, full):
        depth = min(x, y, full - 1 - x, full - 1 - y)
        if depth >= 4:
            return mid
        top_left = min(x, y) <= min(full - 1 - x, full - 1 - y)
        if x + y == full - 1:  # the diagonal of the two off corners
            top_left = x < y if raised else x > y
        colour = light if top_left == raised else dark
        fade = 1.0 - depth / 4.0
        return (colour[0], colour[1], colour[2], colour[3] * fade)

    return shape


def make_borders():
    border_pieces("frame2", 4, ring(2, 0), True)
    border_pieces("round8", 8, ring(2, 8), True)
    border_pieces("round8Fill", 8, ring(8, 8), True)
    border_pieces("bevelRaised", 4, bevel(True), False)
    border_pieces("bevelInset", 4, bevel(False), False)


# --- Icons and bitmaps ---------------------------------------------------------

def icon(draw, size=32):
    """draw(x, y) -> coverage in a 32x32 box (centre 16, 16); white icons, so
    they show on any fill."""

    def pixel(x, y):
        a = 255 * max(0.0, min(1.0, draw(x + 0.5, y + 0.5)))
        return (255, 255, 255, a)

    return size, size, pixel


def disc(px, py, cx, cy, r):
    return coverage(r - math.hypot(px - cx, py - cy))


def box(px, py, x0, y0, x1, y1):
    return coverage(min(px - x0, x1 - px, py - y0, y1 - py))


def lamp(px, py):
    bulb = disc(px, py, 16, 13, 9)
    base = box(px, py, 12, 22, 20, 28)
    return max(bulb, base * 0.85)


def fan(px, py):
    value = disc(px, py, 16, 16, 3)
    angle = math.atan2(py - 16, px - 16)
    r = math.hypot(px - 16, py - 16)
    blade = (math.cos(3 * angle) + 1) / 2
    if 4 < r < 14:
        value = max(value, coverage((blade - 0.55) * 12) * coverage(14 - r))
    return max(value, coverage(1.5 - abs(r - 14.5)) * 0.6)


def info(px, py):
    ring_value = coverage(1.5 - abs(math.hypot(px - 16, py - 16) - 13))
    dot = disc(px, py, 16, 9.5, 2.2)
    stem = box(px, py, 14, 13, 18, 24)
    return max(ring_value, dot, stem)


def home(px, py):
    roof = coverage(min(py - 4 - abs(px - 16), 17 - py))
    body = box(px, py, 8, 15, 24, 28)
    door = box(px, py, 14, 20, 18, 28)
    return max(roof, body) * (1 - door)


def back(px, py):
    shaft = box(px, py, 10, 14, 26, 18)
    head = coverage(min(px - 5 - abs(py - 16), 15 - px))
    return max(shaft, head)


def gear(px, py):
    r = math.hypot(px - 16, py - 16)
    angle = math.atan2(py - 16, px - 16)
    teeth = 11 + 3 * (1 if math.cos(8 * angle) > 0.2 else 0)
    return coverage(teeth - r) * coverage(r - 4.5)


def gradient(width, height, top, bottom):
    def pixel(x, y):
        t = y / (height - 1)
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3)) + (255,)

    return width, height, pixel


def switch(on):
    """A 64 x 32 rocker: green knob right when on, grey knob left when off."""
    track = (46, 160, 67) if on else (110, 110, 118)

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        dist = min(math.hypot(px - min(max(px, 16), 48), py - 16), 99)
        body = coverage(15.5 - dist)
        knob = disc(px, py, 48 if on else 16, 16, 12)
        r, g, b = track
        r, g, b = r + (245 - r) * knob, g + (245 - g) * knob, b + (245 - b) * knob
        return (r, g, b, 255 * body)

    return 64, 32, pixel


def logo(width=120, height=40):
    """The demo's mark: three rounded bars in blue shades."""
    colours = [(40, 120, 220), (70, 160, 240), (120, 200, 255)]

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        for i, colour in enumerate(colours):
            x0 = 6 + i * 38
            inside = min(px - x0, x0 + 32 - px, py - 6, 34 - py)
            if inside > -1:
                return colour + (255 * coverage(inside),)
        return (0, 0, 0, 0)

    return width, height, pixel


def make_images():
    for name, draw in (("lamp", lamp), ("fan", fan), ("info", info), ("home", home), ("back", back),
                       ("gear", gear)):
        write_png(os.path.join(PROJECT_IMAGES, "icon-" + name + ".png"), *icon(draw))
    write_png(os.path.join(PROJECT_IMAGES, "background.png"), *gradient(800, 480, (24, 38, 64), (6, 10, 20)))
    write_png(os.path.join(PROJECT_IMAGES, "background2.png"), *gradient(800, 480, (52, 30, 60), (12, 8, 18)))
    write_png(os.path.join(PROJECT_IMAGES, "switch-off.png"), *switch(False))
    write_png(os.path.join(PROJECT_IMAGES, "switch-on.png"), *switch(True))
    write_png(os.path.join(PROJECT_IMAGES, "logo.png"), *logo())
    write_png(os.path.join(SETUP_IMAGES, "setup-background.png"), *gradient(800, 480, (60, 64, 72), (20, 22, 26)))
    write_png(os.path.join(SETUP_IMAGES, "icon-gear.png"), *icon(gear))


# --- Level widgets -------------------------------------------------------------
# The bargraph slider "Knob": coverage masks only (grey), tinted by the bar's
# slider colour. A horizontal bar's slider stands across it: top and bottom
# caps and a middle with a groove; a vertical bar's lies across it: left and
# right caps and the same middle turned.

def make_sliders():
    across, cap, middle = 16, 6, 4

    def cap_mask(far):
        def shape(along, side):
            # A half-round end of radius `across / 2` squeezed into the cap.
            u = (along + 0.5) if not far else (cap - 0.5 - along)
            v = (side + 0.5 - across / 2) / (across / 2)
            edge = cap * (1 - math.sqrt(max(0.0, 1 - v * v)))
            c = coverage(u - edge) * 255
            return (c, c, c, 255)
        return shape

    def groove(side):
        c = 120 if across // 2 - 2 <= side <= across // 2 + 1 else 255
        return (c, c, c, 255)

    top, bottom = cap_mask(False), cap_mask(True)
    write_png(os.path.join(PROJECT_IMAGES, "knob_t_alpha.png"), across, cap, lambda x, y: top(y, x))
    write_png(os.path.join(PROJECT_IMAGES, "knob_b_alpha.png"), across, cap, lambda x, y: bottom(y, x))
    write_png(os.path.join(PROJECT_IMAGES, "knob_h_alpha.png"), across, middle, lambda x, y: groove(x))
    write_png(os.path.join(PROJECT_IMAGES, "knob_l_alpha.png"), cap, across, lambda x, y: top(x, y))
    write_png(os.path.join(PROJECT_IMAGES, "knob_r_alpha.png"), cap, across, lambda x, y: bottom(x, y))
    write_png(os.path.join(PROJECT_IMAGES, "knob_v_alpha.png"), middle, across, lambda x, y: groove(y))


def make_cursors():
    """The joystick cursor "Ring": an anti-aliased ring 21 pixels across,
    a coverage mask tinted by the joystick's cursor colour."""
    size = 21
    centre = (size - 1) / 2

    def ring_mask(x, y):
        r = math.hypot(x - centre, y - centre)
        c = min(coverage(10 - r), coverage(r - 6)) * 255
        return (c, c, c, 255)

    write_png(os.path.join(CURSORS, "ring_alpha.png"), size, size, ring_mask)


if __name__ == "__main__":
    make_borders()
    make_images()
    make_sliders()
    make_cursors()
