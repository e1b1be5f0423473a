#!/usr/bin/env python3
# Writes the seeds of fuzz_cmap into corpus/cmap/: a format 4 and a format 12
# subtable (first byte 1 and 2: the target wraps them in a one-record cmap)
# and a whole cmap naming both (first byte 0: taken as it is).
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "cmap")


def format4():
    # ASCII by delta, Latin-1 through the glyph array, the closing 0xFFFF.
    segments = [(0x20, 0x7E, -29, None), (0xA0, 0xA7, 0, list(range(200, 208))), (0xFFFF, 0xFFFF, 1, None)]
    count = len(segments)
    glyphs = []
    offsets = []
    for i, (_, _, _, array) in enumerate(segments):
        if array is None:
            offsets.append(0)
        else:
            # From this idRangeOffset entry to the glyph array's entry.
            offsets.append(2 * (count - i) + 2 * len(glyphs))
            glyphs += array
    body = struct.pack(">%dH" % count, *[s[1] for s in segments]) + b"\0\0"
    body += struct.pack(">%dH" % count, *[s[0] for s in segments])
    body += struct.pack(">%dh" % count, *[s[2] for s in segments])
    body += struct.pack(">%dH" % count, *offsets) + struct.pack(">%dH" % len(glyphs), *glyphs)
    search = 2 ** (count.bit_length() - 1)
    head = struct.pack(">7H", 4, 14 + len(body), 0, 2 * count, 2 * search, search.bit_length() - 1,
                       2 * count - 2 * search)
    return head + body


def format12():
    groups = [(0x20, 0x7E, 3), (0x4E00, 0x4E0F, 400), (0x1F600, 0x1F64F, 1000)]
    body = b"".join(struct.pack(">3I", *g) for g in groups)
    return struct.pack(">HHIII", 12, 0, 16 + len(body), 0, len(groups)) + body


def whole():
    first = 4 + 2 * 8
    f4 = format4()
    records = struct.pack(">HHI", 3, 1, first) + struct.pack(">HHI", 3, 10, first + len(f4))
    return struct.pack(">HH", 0, 2) + records + f4 + format12()


os.makedirs(here, exist_ok=True)
for name, data in (("format4", b"\1" + format4()), ("format12", b"\2" + format12()), ("both", b"\0" + whole())):
    with open(os.path.join(here, name), "wb") as out:
        out.write(data)
