#!/usr/bin/env python3
"""Writes the keyboard and keypad popups of the setup pages (800 x 480) and
their private twins for passcodes: rows of key buttons on port 0, where the
keyboard router takes them. A character key is channel 201 and types its own text; the other keys carry the
channel of their function: 206 cursor left, 207 cursor right, 208 backspace,
211 abort, 212 submit, 225 one-shot shift. The entry field is address 5 and
the prompt address 6, which the router fills when it opens the popup. The
entry is a plain button that shows the router's line: the popups' keys type
into a text field of the page beneath when one holds the focus. Run it
from anywhere and commit what it writes."""

import os
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "user/__system/pages/res800x480")

CHARACTER = 201
LEFT, RIGHT, BACKSPACE, ABORT, SUBMIT, SHIFT = 206, 207, 208, 211, 212, 225


def state(number, fill, text, font, border="Rounded", border_colour="Grey6", text_colour="White",
          justify=5):
    return (f'      <sr number="{number}">\n'
            f"        <bs>{border}</bs>\n"
            f"        <cb>{border_colour}</cb>\n"
            f"        <cf>{fill}</cf>\n"
            f"        <ct>{text_colour}</ct>\n"
            f"        <fi>{font}</fi>\n"
            f"        <jt>{justify}</jt>\n"
            f"        <te>{escape(text)}</te>\n"
            f"      </sr>\n")


def key(index, left, top, width, height, text, channel, fill="Grey11"):
    name = "key" + str(index)
    return ('    <button type="general">\n'
            f"      <bi>{index}</bi>\n"
            f"      <na>{name}</na>\n"
            f"      <lt>{left}</lt>\n"
            f"      <tp>{top}</tp>\n"
            f"      <wt>{width}</wt>\n"
            f"      <ht>{height}</ht>\n"
            f"      <cp>0</cp>\n"
            f"      <ch>{channel}</ch>\n"
            "      <fb>momentary</fb>\n"
            + state(1, fill, text, 3)
            + state(2, "Aqua", text, 3, border_colour="White")
            + "    </button>\n")


def field(index, name, left, top, width, height, kind, address, fill, text_colour, font, justify):
    return (f'    <button type="{kind}">\n'
            f"      <bi>{index}</bi>\n"
            f"      <na>{name}</na>\n"
            f"      <lt>{left}</lt>\n"
            f"      <tp>{top}</tp>\n"
            f"      <wt>{width}</wt>\n"
            f"      <ht>{height}</ht>\n"
            "      <ap>0</ap>\n"
            f"      <ad>{address}</ad>\n"
            f"      <fb>none</fb>\n"
            + state(1, fill, "", font, border="Frame", border_colour="Grey8", text_colour=text_colour,
                    justify=justify)
            + "    </button>\n")


def popup(name, left, top, width, height, buttons):
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            "<root>\n"
            '  <page type="subpage">\n'
            f"    <name>{name}</name>\n"
            f"    <left>{left}</left>\n"
            f"    <top>{top}</top>\n"
            f"    <width>{width}</width>\n"
            f"    <height>{height}</height>\n"
            "    <modal>1</modal>\n"
            "    <showEffect>5</showEffect>\n"
            "    <showTime>2</showTime>\n"
            "    <hideEffect>5</hideEffect>\n"
            "    <hideTime>2</hideTime>\n"
            '    <sr number="1">\n'
            "      <bs>Frame</bs>\n"
            "      <cb>Grey8</cb>\n"
            "      <cf>Grey13</cf>\n"
            "    </sr>\n"
            + "".join(buttons)
            + "  </page>\n"
            "</root>\n")


def keyboard(name):
    buttons = [
        field(1, "prompt", 13, 8, 220, 40, "general", 6, "Grey13", "Grey3", 2, 4),
        field(2, "entry", 239, 8, 548, 40, "general", 5, "White", "Black", 2, 4),
    ]
    index = 3
    width, height, gap = 72, 44, 6
    rows = ["qwertyuiop", "asdfghjkl", "zxcvbnm,."]
    top = 60
    for row_number, letters in enumerate(rows):
        left = 13 + (10 if row_number == 1 else 0)
        for letter in letters:
            buttons.append(key(index, left, top, width, height, letter, CHARACTER))
            index += 1
            left += width + gap
        if row_number == 1:
            buttons.append(key(index, left, top, 774 + 13 - left, height, "Del", BACKSPACE, fill="Grey9"))
            index += 1
        if row_number == 2:
            buttons.append(key(index, left, top, 774 + 13 - left, height, "Shift", SHIFT, fill="Grey9"))
            index += 1
        top += height + gap
    bottom = [("Cancel", 150, ABORT, "DarkRed"), (" ", 318, CHARACTER, "Grey11"), ("<", 72, LEFT, "Grey9"),
              (">", 72, RIGHT, "Grey9"), ("Done", 132, SUBMIT, "DarkGreen")]
    left = 13
    for text, key_width, channel, fill in bottom:
        buttons.append(key(index, left, top, key_width, height, text, channel, fill=fill))
        index += 1
        left += key_width + gap
    return popup(name, 0, 480 - (top + height + 10), 800, top + height + 10, buttons)


def keypad(name):
    buttons = [
        field(1, "prompt", 14, 10, 272, 30, "general", 6, "Grey13", "Grey3", 2, 4),
        field(2, "entry", 14, 46, 272, 40, "general", 5, "White", "Black", 2, 6),
    ]
    index = 3
    width, height, gap = 84, 50, 10
    labels = [("1", CHARACTER), ("2", CHARACTER), ("3", CHARACTER), ("4", CHARACTER), ("5", CHARACTER),
              ("6", CHARACTER), ("7", CHARACTER), ("8", CHARACTER), ("9", CHARACTER), ("Del", BACKSPACE),
              ("0", CHARACTER), ("OK", SUBMIT)]
    for number, (text, channel) in enumerate(labels):
        left = 14 + (number % 3) * (width + gap)
        top = 98 + (number // 3) * (height + gap)
        fill = "DarkGreen" if channel == SUBMIT else "Grey9" if channel != CHARACTER else "Grey11"
        buttons.append(key(index, left, top, width, height, text, channel, fill=fill))
        index += 1
    top = 98 + 4 * (height + gap)
    buttons.append(key(index, 14, top, 272, 40, "Cancel", ABORT, fill="DarkRed"))
    popup_height = top + 40 + 14
    return popup(name, 250, (480 - popup_height) // 2, 300, popup_height, buttons)


if __name__ == "__main__":
    os.makedirs(PAGES, exist_ok=True)
    # The private ones serve passcode entry; the router masks what they show.
    for name in ("__keyboard", "__keyboardPrivate"):
        with open(os.path.join(PAGES, name + ".xml"), "w") as out:
            out.write(keyboard(name))
    for name in ("__keypad", "__keypadPrivate"):
        with open(os.path.join(PAGES, name + ".xml"), "w") as out:
            out.write(keypad(name))
