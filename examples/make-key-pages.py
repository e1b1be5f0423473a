#!/usr/bin/env python3
"""Writes the keyboard and keypad popups of the setup pages (800 x 480), their
private twins for passcodes, the extended keypad (digits and the dot of an
address), the telephone keypad (digits, star, hash and plus, the letter
groups beside the digits) and the virtual keyboard, which opens no entry and
types into the focused view beneath (a remote desktop, an annotation): rows
of key buttons on port 0, where the keyboard router takes them. A character
key is channel 201 and types its own text; on the keyboards its text follows
the router's bank (level 31): small letters, capitals, digits, symbols. The
other keys carry the channel of their function: 206 cursor left, 207 cursor
right, 208 backspace, 211 abort, 212 submit, 221-223 the banks of capitals,
digits and symbols, 226 the one-shot shift to capitals. The entry field is
address 5 and the prompt address 6, which the router fills when it opens the
popup. The entry is a plain button that shows the router's line: the popups'
keys type into a text field of the page beneath when one holds the focus.
Run it from anywhere, then make-sizes.py, and commit what they write."""

import os
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "user/__system/pages/res800x480")

CHARACTER = 201
LEFT, RIGHT, BACKSPACE, ABORT, SUBMIT = 206, 207, 208, 211, 212


def state(number, fill, text, font, border="Rounded", border_colour="Grey6", text_colour="White",
          justify=5):
    # A state without a border (None) draws none.
    return (f'      <sr number="{number}">\n'
            + (f"        <bs>{border}</bs>\n        <cb>{border_colour}</cb>\n" if border else "")
            + f"        <cf>{fill}</cf>\n"
            f"        <ct>{text_colour}</ct>\n"
            f"        <fi>{font}</fi>\n"
            f"        <jt>{justify}</jt>\n"
            f"        <te>{escape(text)}</te>\n"
            f"      </sr>\n")


def head(kind, index, name, left, top, width, height):
    return (f'    <button type="{kind}">\n'
            f"      <bi>{index}</bi>\n"
            f"      <na>{name}</na>\n"
            f"      <lt>{left}</lt>\n"
            f"      <tp>{top}</tp>\n"
            f"      <wt>{width}</wt>\n"
            f"      <ht>{height}</ht>\n")


def key(index, left, top, width, height, text, channel, fill="Grey11", hide=None, justify=5):
    """A key on channel; hide makes it close that popup instead."""
    name = "key" + str(index)
    action = (f'      <pf type="sHide">{hide}</pf>\n' if hide else
              f"      <cp>0</cp>\n      <ch>{channel}</ch>\n")
    return (head("general", index, name, left, top, width, height)
            + action
            + "      <fb>momentary</fb>\n"
            + state(1, fill, text, 3, justify=justify)
            + state(2, "Aqua", text, 3, border_colour="White", justify=justify)
            + "    </button>\n")


def label(index, left, top, width, height, text):
    """Small text over a key that leaves the key its touches and its look:
    no fill (a state without one is clear), no border, never hit."""
    return (head("general", index, "label" + str(index), left, top, width, height)
            + "      <hs>none</hs>\n"
            "      <fb>none</fb>\n"
            f'      <sr number="1">\n'
            "        <ct>Grey4</ct>\n"
            "        <fi>1</fi>\n"
            "        <jt>6</jt>\n"
            f"        <te>{escape(text)}</te>\n"
            "      </sr>\n"
            "    </button>\n")


def field(index, name, left, top, width, height, kind, address, fill, text_colour, font, justify,
          border="Frame"):
    return (head(kind, index, name, left, top, width, height)
            + "      <ap>0</ap>\n"
            f"      <ad>{address}</ad>\n"
            f"      <fb>none</fb>\n"
            + state(1, fill, "", font, border=border, border_colour="Grey8", text_colour=text_colour,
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


# The character keys' banks, row by row: small letters, capitals, digits
# and symbols (banks 0, 2, 4 and 6 of the router); the comma and the full
# stop keep their place in all but the symbols.
BANKS = (
    ("qwertyuiop", "asdfghjkl", "zxcvbnm,."),
    ("QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM,."),
    ("1234567890", "-/:;()$&@", "_'?!#%+,."),
    ("[]{}#%^*+=", "_\\|~<>\"`$", "!?;:'&@,."),
)
# Bank keys (the bank locks until its key is pressed again) and the one-shot
# shift to the capitals: lit, through their feedback channel, while theirs
# is the bank.
CAPITALS, DIGITS_BANK, SYMBOLS = 221, 222, 223
SHIFT_CAPITALS = 226
BANK_LEVEL = 31


def bank_key(index, left, top, width, height, text, lit_text, channel):
    """A key lit while its bank is the current one: it then reads what a
    press gives back."""
    return (head("general", index, "key" + str(index), left, top, width, height)
            + f"      <cp>0</cp>\n      <ch>{channel}</ch>\n"
            "      <fb>channel</fb>\n"
            + state(1, "Grey9", text, 3)
            + state(2, "Aqua", lit_text, 3, border_colour="White")
            + "    </button>\n")


def character_key(index, left, top, width, height, characters):
    """A character key whose text follows the bank: the router's level 31
    (the bank: 0, 2, 4, 6 or 8) picks state bank of its ten, and a press shows
    state bank + 1, the same character lit. Bank 8 has no key: it shows the
    small letters."""
    states = ""
    for bank in range(5):
        character = characters[bank] if bank < len(characters) else characters[0]
        states += state(2 * bank + 1, "Grey11", character, 3)
        states += state(2 * bank + 2, "Aqua", character, 3, border_colour="White")
    return (head("multiBargraph", index, "key" + str(index), left, top, width, height)
            + f"      <cp>0</cp>\n      <ch>{CHARACTER}</ch>\n"
            f"      <lp>0</lp>\n      <lv>{BANK_LEVEL}</lv>\n"
            "      <rl>0</rl>\n      <rh>9</rh>\n"
            "      <dr>horizontal</dr>\n"
            "      <lf>display</lf>\n"
            + states
            + "    </button>\n")


def keyboard(name, entry=True):
    """The characters in three rows over a row of the bank, space and cursor
    keys. The virtual keyboard opens no entry: it has no prompt and entry
    line, and its "Hide" key closes it where the others cancel the entry."""
    # The prompt is a caption with a row of its own over the entry: the
    # longest prompts (a certificate file's location) fit it on the
    # smallest screen too.
    buttons = [
        field(1, "prompt", 13, 8, 774, 36, "general", 6, "Grey13", "Grey3", 2, 4, border=None),
        field(2, "entry", 13, 50, 774, 40, "general", 5, "White", "Black", 2, 4),
    ] if entry else []
    index = 3
    width, height, gap = 72, 44, 6
    top = 100 if entry else 10
    for row_number in range(3):
        left = 13 + (10 if row_number == 1 else 0)
        for column in range(len(BANKS[0][row_number])):
            characters = [bank[row_number][column] for bank in BANKS]
            buttons.append(character_key(index, left, top, width, height, characters))
            index += 1
            left += width + gap
        if row_number == 1:
            buttons.append(key(index, left, top, 774 + 13 - left, height, "Del", BACKSPACE, fill="Grey9"))
            index += 1
        if row_number == 2:
            buttons.append(bank_key(index, left, top, 774 + 13 - left, height, "Shift", "Shift", SHIFT_CAPITALS))
            index += 1
        top += height + gap
    first = ("Cancel", 110, ABORT, "DarkRed", None) if entry else ("Hide", 110, None, "DarkRed", name)
    last = ("Done", 132, SUBMIT, "DarkGreen", None) if entry else ("Enter", 132, SUBMIT, "DarkGreen", None)
    left = 13
    for text, key_width, channel, fill, hide in [first]:
        buttons.append(key(index, left, top, key_width, height, text, channel, fill=fill, hide=hide))
        index += 1
        left += key_width + gap
    for text, channel in (("ABC", CAPITALS), ("123", DIGITS_BANK), ("#+=", SYMBOLS)):
        buttons.append(bank_key(index, left, top, width, height, text, "abc", channel))
        index += 1
        left += width + gap
    for text, key_width, channel, fill in ((" ", 124, CHARACTER, "Grey11"), ("<", 72, LEFT, "Grey9"),
                                           (">", 72, RIGHT, "Grey9")):
        buttons.append(key(index, left, top, key_width, height, text, channel, fill=fill))
        index += 1
        left += key_width + gap
    text, key_width, channel, fill, hide = last
    buttons.append(key(index, left, top, key_width, height, text, channel, fill=fill, hide=hide))
    return popup(name, 0, 480 - (top + height + 10), 800, top + height + 10, buttons)


def keypad(name, labels, columns=3, groups=None, width=84):
    """The keys row by row, columns to a row, under the prompt and the entry
    line; a key of two cells spans them. Cancel takes the last row. A key
    with a letter group in groups shows it beside its digit, as the keys of
    a telephone do (the letters a hardware keypad's presses give in turn);
    such keys are wider."""
    height, gap = 50, 10
    inner = columns * width + (columns - 1) * gap
    buttons = [
        # A caption in the smaller face: "Master System Number" fits the
        # keypad's width.
        field(1, "prompt", 14, 10, inner, 30, "general", 6, "Grey13", "Grey3", 1, 4, border=None),
        field(2, "entry", 14, 46, inner, 40, "general", 5, "White", "Black", 2, 6),
    ]
    index = 3
    cell = 0
    for text, channel, *span in labels:
        cells = span[0] if span else 1
        left = 14 + (cell % columns) * (width + gap)
        top = 98 + (cell // columns) * (height + gap)
        fill = "DarkGreen" if channel == SUBMIT else "Grey9" if channel != CHARACTER else "Grey11"
        key_width = cells * width + (cells - 1) * gap
        group = (groups or {}).get(text)
        buttons.append(key(index, left, top, key_width, height, text, channel, fill=fill,
                           justify=4 if group else 5))
        index += 1
        if group:
            buttons.append(label(index, left, top, key_width, height, group))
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
# The letters of a telephone's keys, which the hardware keypad's multi-tap
# gives on this keypad.
LETTER_GROUPS = {"2": "abc", "3": "def", "4": "ghi", "5": "jkl", "6": "mno", "7": "pqrs", "8": "tuv", "9": "wxyz"}


if __name__ == "__main__":
    os.makedirs(PAGES, exist_ok=True)
    # The private ones serve passcode entry; the router masks what they show.
    pages = {"__keyboard": keyboard("__keyboard"), "__keyboardPrivate": keyboard("__keyboardPrivate"),
             "__keyboardVirtual": keyboard("__keyboardVirtual", entry=False),
             "__keypad": keypad("__keypad", DIGITS), "__keypadPrivate": keypad("__keypadPrivate", DIGITS),
             "__keypadExtend": keypad("__keypadExtend", EXTENDED, columns=4),
             "__keypadTele": keypad("__keypadTele", TELEPHONE, columns=4, groups=LETTER_GROUPS,
                                             width=100)}
    for name, text in pages.items():
        with open(os.path.join(PAGES, name + ".xml"), "w", encoding="utf-8") as out:
            out.write(text)
