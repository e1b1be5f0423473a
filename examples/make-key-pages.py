#!/usr/bin/env python3
"""Writes the keyboard and keypad popups of the setup pages (800 x 480), their
private twins for passcodes, the extended keypad (digits and the dot of an
address), the telephone keypad (digits, star, hash and plus) and the virtual
keyboard, which opens no entry and types into the focused view beneath
(a remote desktop, an annotation): rows of key buttons on port 0, where the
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


def key(index, left, top, width, height, text, channel, fill="Grey11", hide=None):
    """A key on channel; hide makes it close that popup instead."""
    name = "key" + str(index)
    action = (f'      <pf type="sHide">{hide}</pf>\n' if hide else
              f"      <cp>0</cp>\n      <ch>{channel}</ch>\n")
    return ('    <button type="general">\n'
            f"      <bi>{index}</bi>\n"
            f"      <na>{name}</na>\n"
            f"      <lt>{left}</lt>\n"
            f"      <tp>{top}</tp>\n"
            f"      <wt>{width}</wt>\n"
            f"      <ht>{height}</ht>\n"
            + action
            + "      <fb>momentary</fb>\n"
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


def keyboard(name, entry=True):
    """The letters in three rows over a row of space and cursor keys. The
    virtual keyboard opens no entry: it has no prompt and entry line, and
    its "Hide" key closes it where the others cancel the entry."""
    buttons = [
        field(1, "prompt", 13, 8, 220, 40, "general", 6, "Grey13", "Grey3", 2, 4),
        field(2, "entry", 239, 8, 548, 40, "general", 5, "White", "Black", 2, 4),
    ] if entry else []
    index = 3
    width, height, gap = 72, 44, 6
    rows = ["qwertyuiop", "asdfghjkl", "zxcvbnm,."]
    top = 60 if entry else 10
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
    if entry:
        bottom = [("Cancel", 150, ABORT, "DarkRed", None), (" ", 318, CHARACTER, "Grey11", None),
                  ("<", 72, LEFT, "Grey9", None), (">", 72, RIGHT, "Grey9", None),
                  ("Done", 132, SUBMIT, "DarkGreen", None)]
    else:
        bottom = [("Hide", 150, None, "DarkRed", name), (" ", 318, CHARACTER, "Grey11", None),
                  ("<", 72, LEFT, "Grey9", None), (">", 72, RIGHT, "Grey9", None),
                  ("Enter", 132, SUBMIT, "DarkGreen", None)]
    left = 13
    for text, key_width, channel, fill, hide in bottom:
        buttons.append(key(index, left, top, key_width, height, text, channel, fill=fill, hide=hide))
        index += 1
        left += key_width + gap
    return popup(name, 0, 480 - (top + height + 10), 800, top + height + 10, buttons)


def keypad(name, labels, columns=3):
    """The keys row by row, columns to a row, under the prompt and the entry
    line; a key of two cells spans them. Cancel takes the last row."""
    width, height, gap = 84, 50, 10
    inner = columns * width + (columns - 1) * gap
    buttons = [
        field(1, "prompt", 14, 10, inner, 30, "general", 6, "Grey13", "Grey3", 2, 4),
        field(2, "entry", 14, 46, inner, 40, "general", 5, "White", "Black", 2, 6),
    ]
    index = 3
    cell = 0
    for text, channel, *span in labels:
        cells = span[0] if span else 1
        left = 14 + (cell % columns) * (width + gap)
        top = 98 + (cell // columns) * (height + gap)
        fill = "DarkGreen" if channel == SUBMIT else "Grey9" if channel != CHARACTER else "Grey11"
        buttons.append(key(index, left, top, cells * width + (cells - 1) * gap, height, text, channel, fill=fill))
        index += 1
        cell += cells
    top = 98 + ((cell + columns - 1) // columns) * (height + gap)
    buttons.append(key(index, 14, top, inner, 40, "Cancel", ABORT, fill="DarkRed"))
    popup_width = inner + 28
    popup_height = top + 40 + 14
    return popup(name, (800 - popup_width) // 2, (480 - popup_height) // 2, popup_width, popup_height, buttons)


def digit(text):
    return (text, CHARACTER)


DIGITS = [digit("1"), digit("2"), digit("3"), digit("4"), digit("5"), digit("6"), digit("7"), digit("8"),
          digit("9"), ("Del", BACKSPACE), digit("0"), ("OK", SUBMIT)]
# An address or a mask: the dot beside the digits, and the cursor keys to
# mend one part of it.
EXTENDED = [digit("1"), digit("2"), digit("3"), ("Del", BACKSPACE), digit("4"), digit("5"), digit("6"),
            ("<", LEFT), digit("7"), digit("8"), digit("9"), (">", RIGHT), digit("."), digit("0"),
            ("OK", SUBMIT, 2)]
# A number to dial: star, hash and the plus of an international number.
TELEPHONE = [digit("1"), digit("2"), digit("3"), ("Del", BACKSPACE), digit("4"), digit("5"), digit("6"),
             digit("+"), digit("7"), digit("8"), digit("9"), digit(","), digit("*"), digit("0"), digit("#"),
             ("OK", SUBMIT)]


if __name__ == "__main__":
    os.makedirs(PAGES, exist_ok=True)
    # The private ones serve passcode entry; the router masks what they show.
    pages = {"__keyboard": keyboard("__keyboard"), "__keyboardPrivate": keyboard("__keyboardPrivate"),
             "__keyboardVirtual": keyboard("__keyboardVirtual", entry=False),
             "__keypad": keypad("__keypad", DIGITS), "__keypadPrivate": keypad("__keypadPrivate", DIGITS),
             "__keypadExtend": keypad("__keypadExtend", EXTENDED, columns=4),
             "__keypadTele": keypad("__keypadTele", TELEPHONE, columns=4)}
    for name, text in pages.items():
        with open(os.path.join(PAGES, name + ".xml"), "w") as out:
            out.write(text)
