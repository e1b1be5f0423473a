#!/usr/bin/env python3
"""Writes the setup pages of every other supported screen from those made
for 800x480 (user/__system/pages/res800x480/): the same files with every
position and size scaled to the screen, edges scaled rather than widths so
that neighbours stay neighbours, and the setup background drawn at the new
size. Fonts keep their numbers. Plain Python; run it after a change of the
800x480 pages (or of make-key-pages.py) and commit what it writes."""

import importlib.util
import os
import re
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "user/__system/pages")
SOURCE = os.path.join(PAGES, "res800x480")
WIDTH, HEIGHT = 800, 480
SIZES = ((1024, 600), (1280, 800), (480, 272))
X_TAGS = ("lt", "left")
Y_TAGS = ("tp", "top")

spec = importlib.util.spec_from_file_location("make_images", os.path.join(HERE, "make-images.py"))
images = importlib.util.module_from_spec(spec)
spec.loader.exec_module(images)


def scaled(value, new, old):
    return (value * new + old // 2) // old


def scale_block(text, width, height, sizes=("wt", "ht")):
    """One element's positions: its left and top scale as points, its width
    and height as the distance between its scaled edges."""
    across, down = sizes
    values = {}
    for tag in X_TAGS + Y_TAGS + sizes:
        match = re.search(r"<%s>(\d+)</%s>" % (tag, tag), text)
        if match:
            values[tag] = int(match.group(1))

    def replace(tag, value):
        nonlocal text
        text = re.sub(r"<%s>\d+</%s>" % (tag, tag), "<%s>%d</%s>" % (tag, value, tag), text, count=1)

    left = next((values[t] for t in X_TAGS if t in values), 0)
    top = next((values[t] for t in Y_TAGS if t in values), 0)
    for tag in X_TAGS:
        if tag in values:
            replace(tag, scaled(values[tag], width, WIDTH))
    for tag in Y_TAGS:
        if tag in values:
            replace(tag, scaled(values[tag], height, HEIGHT))
    if across in values:
        replace(across, scaled(left + values[across], width, WIDTH) - scaled(left, width, WIDTH))
    if down in values:
        replace(down, scaled(top + values[down], height, HEIGHT) - scaled(top, height, HEIGHT))
    return text


def scale_page(text, width, height):
    # Buttons one by one, then what is left of the page or popup itself.
    parts = re.split(r"(<button\b.*?</button>)", text, flags=re.S)
    for i, part in enumerate(parts):
        if part.startswith("<button"):
            parts[i] = scale_block(part, width, height)
    head = scale_block(parts[0], width, height, ("width", "height"))
    return head + "".join(parts[1:])


def scale_project(text, width, height):
    text = text.replace("<screenWidth>%d</screenWidth>" % WIDTH, "<screenWidth>%d</screenWidth>" % width)
    text = text.replace("<screenHeight>%d</screenHeight>" % HEIGHT, "<screenHeight>%d</screenHeight>" % height)
    return text.replace("%dx%d (setup pages)" % (WIDTH, HEIGHT), "%dx%d (setup pages)" % (width, height))


def make_size(width, height):
    target = os.path.join(PAGES, "res%dx%d" % (width, height))
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(os.path.join(target, "images"))
    for name in sorted(os.listdir(SOURCE)):
        path = os.path.join(SOURCE, name)
        if os.path.isdir(path):
            continue
        with open(path, encoding="utf-8") as source:
            text = source.read()
        if name.endswith(".xml"):
            text = scale_page(text, width, height).replace("%dx%d" % (WIDTH, HEIGHT), "%dx%d" % (width, height))
        elif name == "prj.leq":
            text = scale_project(text, width, height)
        with open(os.path.join(target, name), "w", encoding="utf-8") as out:
            out.write(text)
    shutil.copy(os.path.join(SOURCE, "images", "icon-gear.png"), os.path.join(target, "images", "icon-gear.png"))
    images.write_png(os.path.join(target, "images", "setup-background.png"),
                     *images.gradient(width, height, (60, 64, 72), (20, 22, 26)))


if __name__ == "__main__":
    for size in SIZES:
        make_size(*size)
