#!/usr/bin/env python3
"""Writes the colour picker popups and the status page of the setup pages for
800x480 (user/__system/pages/res800x480/): "__colorPicker" (hue, saturation
and lightness on levels 91 to 93 of port 0, previews on addresses 91 to 93,
swatches that take their colour on channel 191, "Use" on 192, "Close" on 194),
"__colorPickerOpacity" (the same with the opacity on level 94), and
"__setupStatus", the information page (versions, model, serial number, memory
and storage, screen and rotation, project), back to "__setup" with channel
1071's page flip, with its project page "__setupStatusProject" (the project's
version, build and identification) and panel page "__setupStatusPanel" (the
project's panel settings, the bulb hours and the statistics reset time). Run it after a change here, then make-sizes.py, and commit
what they write."""

import importlib.util
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "user/__system/pages/res800x480")


# The popup frame and the text fields are those of the other setup popups.
_spec = importlib.util.spec_from_file_location(
    "setup_popups", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-setup-popups.py"))
_popups = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_popups)
esc = _popups.esc
_spec = importlib.util.spec_from_file_location(
    "setup_subpages", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-setup-subpages.py"))
_subpages = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_subpages)
popup = _popups.popup


def text(bi, name, lt, tp, wt, ht, te, address=None, font=1, colour="White", jt=4, frame=False):
    return _popups.text(bi, name, lt, tp, wt, ht, te, address=address, font=font, colour=colour, jt=jt, frame=frame)


def page(name, buttons, background="setup-background.png"):
    return f'''<?xml version="1.0" encoding="utf-8"?>
<root>
  <page type="page">
    <name>{name}</name>
    <width>800</width>
    <height>480</height>
    <sr number="1">
      <cf>2</cf>
      <bm>{background}</bm>
    </sr>
{"".join(buttons)}  </page>
</root>
'''


def swatch(bi, name, lt, tp, wt, ht, address=None, fill="2", channel=None):
    addr = f"      <ap>0</ap>\n      <ad>{address}</ad>\n" if address is not None else ""
    ch = f"      <cp>0</cp>\n      <ch>{channel}</ch>\n" if channel is not None else ""
    feedback = "momentary" if channel is not None else "none"
    return f'''    <button type="general">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
{addr}{ch}      <fb>{feedback}</fb>
      <sr number="1">
        <bs>Frame</bs>
        <cb>Grey8</cb>
        <cf>{fill}</cf>
      </sr>
      <sr number="2">
        <bs>Frame</bs>
        <cb>White</cb>
        <cf>{fill}</cf>
      </sr>
    </button>
'''


def bar(bi, name, lt, tp, wt, ht, level, label):
    return f'''    <button type="bargraph">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
      <lp>0</lp>
      <lv>{level}</lv>
      <rl>0</rl>
      <rh>255</rh>
      <dr>horizontal</dr>
      <lf>active</lf>
      <sr number="1"><bs>Frame</bs><cb>4</cb><cf>2</cf><ct>White</ct><fi>1</fi><jt>4</jt><te>{esc(label)}</te></sr>
      <sr number="2"><bs>Frame</bs><cb>4</cb><cf>5</cf><ct>White</ct><fi>1</fi><jt>4</jt><te>{esc(label)}</te></sr>
    </button>
'''


def key(bi, name, lt, tp, wt, ht, te, channel=None, hide=None, flip=None, colours=("5", "DarkAqua"), ct="White"):
    ch = f"      <cp>0</cp>\n      <ch>{channel}</ch>\n" if channel is not None else ""
    actions = f'      <pf type="sHide">{hide}</pf>\n' if hide else ""
    actions += f'      <pf type="stan">{flip}</pf>\n' if flip else ""
    return f'''    <button type="general">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
{ch}      <fb>momentary</fb>
{actions}      <sr number="1">
        <bs>Bevel</bs>
        <cf>{colours[0]}</cf>
        <ct>{ct}</ct>
        <fi>1</fi>
        <jt>5</jt>
        <te>{te}</te>
      </sr>
      <sr number="2">
        <bs>Bevel</bs>
        <cf>{colours[1]}</cf>
        <ct>{ct}</ct>
        <fi>1</fi>
        <jt>5</jt>
        <te>{te}</te>
      </sr>
    </button>
'''


SWATCHES = ["#E53935FF", "#FB8C00FF", "#FDD835FF", "#43A047FF", "#1E88E5FF", "#8E24AAFF", "#FFFFFFFF", "#212121FF"]


def picker(name, opacity):
    bars = [("hue", 91, "Hue"), ("saturation", 92, "Saturation"), ("lightness", 93, "Lightness")]
    if opacity:
        bars.append(("opacity", 94, "Opacity"))
    buttons = [text(1, "title", 20, 12, 400, 40, "Colour", font=3)]
    bi = 2
    for i, (bar_name, level, label) in enumerate(bars):
        buttons.append(bar(bi, bar_name, 20, 60 + i * 54, 400, 44, level, label))
        bi += 1
    for i, (preview, address) in enumerate((("huePreview", 91), ("colorPreview", 92), ("chosenPreview", 93))):
        buttons.append(swatch(bi, preview, 440, 60 + i * 54, 140, 44, address=address))
        bi += 1
    swatch_top = 60 + 4 * 54 + 4
    for i, colour in enumerate(SWATCHES):
        buttons.append(swatch(bi, f"swatch{i + 1}", 20 + i * 70, swatch_top, 60, 44, fill=colour, channel=191))
        bi += 1
    buttons.append(key(bi, "use", 180, 340, 180, 48, "Use", channel=192))
    buttons.append(key(bi + 1, "close", 380, 340, 180, 48, "Close", channel=194, hide=name,
                       colours=("6", "DarkOrange"), ct="Black"))
    return popup(name, 100, 20, 600, 408, buttons)


def status():
    rows = [("Program", 11), ("Firmware", 12), ("Model", 10), ("Rotation", 69), ("Job", 17), ("Memory", 28),
            ("Storage", 29), ("Serial", 41), ("Project", 25), ("Start", 101)]
    buttons = [text(1, "title", 24, 16, 560, 56, "Panel status", font=4)]
    bi = 2
    for i, (label, address) in enumerate(rows):
        column, row = divmod(i, 5)
        # The right column holds the long texts (memory, storage and the
        # sixteen characters of the serial number).
        left = 24 + column * 316
        top = 84 + row * 50
        width = 196 if column == 0 else 332
        buttons.append(text(bi, label.lower().replace(" ", "") + "Label", left, top, 100, 42, label, colour="Grey6"))
        buttons.append(text(bi + 1, label.lower().replace(" ", ""), left + 104, top, width, 42, "", address=address,
                            frame=True))
        bi += 2
    buttons.append(text(bi, "screenLabel", 24, 340, 112, 42, "Screen", colour="Grey6"))
    buttons.append(text(bi + 1, "width", 140, 340, 80, 42, "", address=66, frame=True, jt=5))
    buttons.append(text(bi + 2, "by", 220, 340, 28, 42, "x", jt=5))
    buttons.append(text(bi + 3, "height", 248, 340, 80, 42, "", address=67, frame=True, jt=5))
    buttons.append(key(bi + 4, "refresh", 408, 340, 176, 56, "Refresh", channel=298))
    buttons.append(key(bi + 5, "back", 600, 340, 176, 56, "Back", flip="__setup", colours=("6", "DarkOrange"),
                       ct="Black"))
    buttons.append(key(bi + 6, "project", 24, 410, 176, 56, "Project", flip="__setupStatusProject"))
    buttons.append(key(bi + 7, "panel", 208, 410, 176, 56, "Panel", flip="__setupStatusPanel"))
    # The lamp hours, where the panel keeps them (make-setup-subpages.py).
    buttons.append(_subpages.viewer(bi + 8, "lampHours", 408, 410, 1272, 2))
    return page("__setupStatus", buttons)


def fields(title, rows, per_column, spacing, height, back_top=400, back_height=56):
    """A titled page of labelled fields in two columns, the right one wider
    for the long texts, with a key back to "__setupStatus"."""
    buttons = [text(1, "title", 24, 16, 560, 56, title, font=4)]
    bi = 2
    for i, (label, address) in enumerate(rows):
        column, row = divmod(i, per_column)
        left = 24 + column * 316
        top = 84 + row * spacing
        width = 196 if column == 0 else 332
        name = "field%d" % address
        buttons.append(text(bi, name + "Label", left, top, 100, height, label, colour="Grey6"))
        buttons.append(text(bi + 1, name, left + 104, top, width, height, "", address=address, frame=True))
        bi += 2
    buttons.append(key(bi, "back", 600, back_top, 176, back_height, "Back", flip="__setupStatus",
                       colours=("6", "DarkOrange"),
                       ct="Black"))
    return buttons


def status_project():
    rows = [("File", 13), ("Build", 21), ("Designer", 14), ("Revision", 15), ("Dealer", 16), ("Sales", 18),
            ("Purchase", 19), ("Created", 22), ("Revised", 23), ("Saved", 24)]
    buttons = fields("Project", rows, 5, 50, 42)
    # The comment, a sentence, across the page.
    buttons[-1:-1] = [text(40, "field20Label", 24, 334, 100, 42, "Comment", colour="Grey6"),
                      text(41, "field20", 128, 334, 648, 42, "", address=20, frame=True)]
    return page("__setupStatusProject", buttons)


def status_panel():
    rows = [("Setup", 61), ("Ports", 62), ("Address", 63), ("Channels", 64), ("Levels", 65),
            ("Refresh", 68), ("Blink rate", 36), ("Hours", 921), ("Idle page", 31), ("IR out", 70),
            ("IR in", 74), ("IR ports", 72), ("Start-up", 102), ("Wake-up", 103), ("Sleep", 104), ("Standby", 105),
            ("Shutdown", 106), ("Statistics", 30)]
    return page("__setupStatusPanel", fields("Panel", rows, 9, 36, 32, back_top=420, back_height=48))


for name, body in (("__colorPicker", picker("__colorPicker", False)),
                   ("__colorPickerOpacity", picker("__colorPickerOpacity", True)),
                   ("__setupStatus", status()), ("__setupStatusProject", status_project()),
                   ("__setupStatusPanel", status_panel())):
    with open(os.path.join(HERE, name + ".xml"), "w") as out:
        out.write(body)
