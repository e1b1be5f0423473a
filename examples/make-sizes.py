#!/usr/bin/env python3
"""Writes what every other supported screen needs from what is made for
800x480: the setup pages (user/__system/pages/resWxH/, from res800x480/) and
the demo project laid out for that screen (sizes/WxH/QELPanel/, the files of
user/QELPanel/ that change, which tools/demo-root lays over the 800x480
project). Every position and size is scaled to the screen, edges rather than
widths so that neighbours stay neighbours, and the backgrounds are drawn at
the new size. The setup pages keep their system fonts (a few take the small ones on the
small screen); the project's text
takes fonts of its own scaled with the screen. Plain Python; run it after a change
of the 800x480 files (or of make-key-pages.py) and commit what it writes."""

import importlib.util
import os
import re
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "user/__system/pages")
SOURCE = os.path.join(PAGES, "res800x480")
PROJECT = os.path.join(HERE, "user/QELPanel")
SIZED = os.path.join(HERE, "sizes")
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


# The system fonts are sized for 800x480 and beyond; on a screen under 800
# pixels wide every setup page takes the small ones (7 to 9 of fnt.leq)
# instead, so that its texts keep to their fields as they do on 800x480.
SMALL_FONTS = {1: 7, 2: 8, 3: 8, 4: 9, 5: 7}
# Pages of keys keep a bold face for their key texts.
SMALL_KEY_FONTS = {1: 8, 2: 8, 3: 8, 4: 9, 5: 7}
SMALL_SCREEN_FONTS = {"__setup.xml": SMALL_KEY_FONTS, "__protected.xml": SMALL_KEY_FONTS,
                      "__spDisplayCalibration.xml": SMALL_KEY_FONTS, "__spDisplayCalibrationTest.xml": SMALL_KEY_FONTS}


def small_fonts(name, text, width):
    if width >= WIDTH:
        return text
    fonts = SMALL_SCREEN_FONTS.get(name, SMALL_FONTS)
    return re.sub(r"<fi>(\d+)</fi>", lambda m: "<fi>%d</fi>" % fonts.get(int(m.group(1)), int(m.group(1))), text)


# The connection logs on the 480x272 screen: nine entries of two
# lines each in the small font (the date over the source, the message
# wrapped) take the whole height below one top row of the title, the page
# position and the keys. Each element: left, top, width, height, font.
SMALL_LOGS_ROW = 26


def small_logs_layout(name):
    if name == "title":
        return 14, 4, 136, 24, 8
    if name == "position":
        return 152, 4, 60, 24, 7
    keys = ("newer", "older", "clear", "back")
    if name in keys:
        return 216 + 62 * keys.index(name), 2, 58, 28, 8
    match = re.match(r"(source|message)(\d)$", name)
    if match:
        left, across = (14, 164) if match.group(1) == "source" else (182, 284)
        return left, 32 + int(match.group(2)) * SMALL_LOGS_ROW, across, SMALL_LOGS_ROW - 1, 7
    return None


def small_logs(text):
    def place(match):
        block = match.group(0)
        layout = small_logs_layout(re.search(r"<na>([^<]*)</na>", block).group(1))
        if layout is None:
            return block
        for tag, value in zip(("lt", "tp", "wt", "ht"), layout[:4]):
            block = re.sub(r"<%s>\d+</%s>" % (tag, tag), "<%s>%d</%s>" % (tag, value, tag), block, count=1)
        block = re.sub(r"<fi>\d+</fi>", "<fi>%d</fi>" % layout[4], block)
        return re.sub(r"\s*<bm>icon-gear.png</bm>\s*<jb>\d+</jb>", "", block)

    return re.sub(r"<button\b.*?</button>", place, text, flags=re.S)


def scale_files(source, target, width, height, setup_pages=False):
    """The pages and the project file of source, scaled into target; the
    setup pages with their fonts for the screen."""
    for name in sorted(os.listdir(source)):
        path = os.path.join(source, name)
        if os.path.isdir(path) or not (name.endswith(".xml") or name == "prj.leq"):
            continue
        with open(path, encoding="utf-8") as source_file:
            text = source_file.read()
        if name.endswith(".xml"):
            text = scale_page(text, width, height).replace("%dx%d" % (WIDTH, HEIGHT), "%dx%d" % (width, height))
            if setup_pages:
                text = small_fonts(name, text, width)
            if setup_pages and width < WIDTH and name == "__setupConnectionLogs.xml":
                text = small_logs(text)
        else:
            text = scale_project(text, width, height)
        with open(os.path.join(target, name), "w", encoding="utf-8") as out:
            out.write(text)


FONT = re.compile(r'<font number="(\d+)"><file>([^<]*)</file><name>([^<]*)</name><size>(\d+)</size>')
# The project's own fonts for the system fonts it uses: number + 40.
SYSTEM_FONT_OFFSET = 40


def fonts_of(path):
    with open(path, encoding="utf-8") as source:
        return [(int(n), f, name, int(size)) for n, f, name, size in FONT.findall(source.read())]


def scale_fonts(target, width, height):
    """The project's text grows with its screen: its own fonts at the scaled
    size, and for each system font a project font of that file at the
    scaled size, which the scaled pages use instead."""
    scale = min(width / WIDTH, height / HEIGHT)
    entries = []
    for number, file, name, size in fonts_of(os.path.join(HERE, "user/__system/graphics/fnt.leq")):
        entries.append((number + SYSTEM_FONT_OFFSET, file, name, size))
    entries += fonts_of(os.path.join(PROJECT, "fnt.leq"))
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<root>", "  <fontList>"]
    for number, file, name, size in sorted(entries):
        new = max(6, int(size * scale + 0.5))
        label = re.sub(r"\d+$", str(new), name)
        lines.append('    <font number="%d"><file>%s</file><name>%s</name><size>%d</size><faceIndex>0</faceIndex></font>'
                     % (number, file, label, new))
    lines += ["  </fontList>", "</root>", ""]
    with open(os.path.join(target, "fnt.leq"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines))
    for name in os.listdir(target):
        if not name.endswith(".xml"):
            continue
        path = os.path.join(target, name)
        with open(path, encoding="utf-8") as page:
            text = page.read()
        text = re.sub(r"<fi>(\d+)</fi>",
                      lambda m: "<fi>%d</fi>" % (int(m.group(1)) + SYSTEM_FONT_OFFSET
                                                 if int(m.group(1)) < 32 else int(m.group(1))), text)
        with open(path, "w", encoding="utf-8") as page:
            page.write(text)


def logo(sx, sy):
    """make-images.py's mark (three bars in blue shades, 120 x 40) drawn at
    the screen's scale."""
    colours = [(40, 120, 220), (70, 160, 240), (120, 200, 255)]

    def pixel(x, y):
        px, py = (x + 0.5) / sx, (y + 0.5) / sy
        for i, colour in enumerate(colours):
            x0 = 6 + i * 38
            inside = min((px - x0) * sx, (x0 + 32 - px) * sx, (py - 6) * sy, (34 - py) * sy)
            if inside > -1:
                return colour + (255 * images.coverage(inside),)
        return (0, 0, 0, 0)

    return int(120 * sx + 0.5), int(40 * sy + 0.5), pixel


def make_project(width, height):
    target = os.path.join(SIZED, "%dx%d" % (width, height), "QELPanel")
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(os.path.join(target, "images"))
    scale_files(PROJECT, target, width, height)
    with open(os.path.join(target, "prj.leq"), encoding="utf-8") as project:
        text = project.read()
    text = text.replace("Wall Panel %dx%d" % (WIDTH, HEIGHT), "Wall Panel %dx%d" % (width, height))
    with open(os.path.join(target, "prj.leq"), "w", encoding="utf-8") as project:
        project.write(text)
    scale_fonts(target, width, height)
    images.write_png(os.path.join(target, "images", "logo.png"), *logo(width / WIDTH, height / HEIGHT))
    for name, top, bottom in (("background.png", (24, 38, 64), (6, 10, 20)),
                              ("background2.png", (52, 30, 60), (12, 8, 18))):
        images.write_png(os.path.join(target, "images", name), *images.gradient(width, height, top, bottom))


def make_size(width, height):
    target = os.path.join(PAGES, "res%dx%d" % (width, height))
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(os.path.join(target, "images"))
    scale_files(SOURCE, target, width, height, setup_pages=True)
    for name in ("external.leq", "palette.leq"):
        shutil.copy(os.path.join(SOURCE, name), os.path.join(target, name))
    shutil.copy(os.path.join(SOURCE, "images", "icon-gear.png"), os.path.join(target, "images", "icon-gear.png"))
    images.write_png(os.path.join(target, "images", "setup-background.png"),
                     *images.gradient(width, height, (60, 64, 72), (20, 22, 26)))


if __name__ == "__main__":
    for size in SIZES:
        make_size(*size)
        make_project(*size)
