#!/usr/bin/env python3
"""Writes the picture viewer's control popup "__pictureViewMenu" for 800x480
(user/__system/pages/res800x480/): stop, sort, previous, pause, next and the
interval on channels 1104 to 1109 of port 0, the interval's text on address
1109 and the position ("1 of 3") on address 1110. The viewer moves it to the
bottom edge of the screen, centred. Sort and pause show their channel's
feedback. Run it after a change here, then make-sizes.py for the other
screens, and commit what they write."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))

def esc(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def button(bi, name, lt, wt, te, channel=None, address=None, feedback="momentary", on=None):
    ch = f"      <cp>0</cp>\n      <ch>{channel}</ch>\n" if channel is not None else ""
    addr = f"      <ap>0</ap>\n      <ad>{address}</ad>\n" if address is not None else ""
    states = ""
    for number, (fill, label) in enumerate((("5", te), ("DarkAqua", on or te)), 1):
        states += f'''      <sr number="{number}">
        <bs>Bevel</bs>
        <cf>{fill}</cf>
        <ct>White</ct>
        <fi>2</fi>
        <jt>5</jt>
        <te>{esc(label)}</te>
      </sr>
'''
    return f'''    <button type="general">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>10</tp>
      <wt>{wt}</wt>
      <ht>50</ht>
{ch}{addr}      <fb>{feedback}</fb>
{states}    </button>
'''


buttons = [
    button(1, "stop", 10, 70, "Stop", channel=1104),
    button(2, "sort", 86, 110, "Random", channel=1105, feedback="channel", on="Sorted"),
    button(3, "previous", 202, 60, "<", channel=1106),
    button(4, "pause", 268, 100, "Pause", channel=1107, feedback="channel", on="Play"),
    button(5, "next", 374, 60, ">", channel=1108),
    button(6, "interval", 440, 90, "5 sec", channel=1109, address=1109),
    button(7, "position", 536, 94, "", address=1110, feedback="none"),
]

menu = f'''<?xml version="1.0" encoding="utf-8"?>
<root>
  <page type="subpage">
    <name>__pictureViewMenu</name>
    <left>85</left>
    <top>410</top>
    <width>640</width>
    <height>70</height>
    <modal>0</modal>
    <sr number="1">
      <bs>Frame</bs>
      <cb>Grey8</cb>
      <cf>3</cf>
    </sr>
{"".join(buttons)}  </page>
</root>
'''

with open(os.path.join(HERE, "user/__system/pages/res800x480/__pictureViewMenu.xml"), "w") as out:
    out.write(menu)
