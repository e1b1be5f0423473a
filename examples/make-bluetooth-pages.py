#!/usr/bin/env python3
"""Writes the Bluetooth pages of the setup pages for 800x480
(user/__system/pages/res800x480/): "__setupConnectionNetworksBluetooth", the
known devices (five rows) with Bluetooth on and off (channel 1150), connect or
disconnect (1153) and remove (1154) of the selected row and the search (1151),
and "__setupConnectionNetworksBluetoothDeviceSearch", the devices found (nine
rows) with pair (1168) and stop (1152, which returns to the previous page).
Row i is selected with channel 1155+i and shows the name, address and
"connected" of the device on addresses 1155+3i, 1156+3i and 1157+3i; 1165 and
1166 scroll (enabled through addresses 1185 and 1186). Every button is on
port 0. Run it after a change here, then make-sizes.py for the other screens,
and commit what they write."""

import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "user/__system/pages/res800x480")


def esc(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def page(name, buttons):
    return f'''<?xml version="1.0" encoding="utf-8"?>
<root>
  <page type="page">
    <name>{name}</name>
    <width>800</width>
    <height>480</height>
    <sr number="1">
      <cf>2</cf>
      <bm>setup-background.png</bm>
    </sr>
{"".join(buttons)}  </page>
</root>
'''


def title(bi, te):
    return f'''    <button type="general">
      <bi>{bi}</bi>
      <na>title</na>
      <lt>24</lt>
      <tp>16</tp>
      <wt>560</wt>
      <ht>56</ht>
      <fb>none</fb>
      <sr number="1">
        <ct>White</ct>
        <fi>4</fi>
        <jt>4</jt>
        <te>{esc(te)}</te>
        <bm>icon-gear.png</bm>
        <jb>6</jb>
      </sr>
    </button>
'''


def looks(released, pressed, text_colour, font, jt, te, te_on=None):
    return "".join(f'''      <sr number="{n}">
        <bs>{"Frame" if jt == 4 else "Bevel"}</bs>
        <cb>4</cb>
        <cf>{fill}</cf>
        <ct>{colour}</ct>
        <fi>{font}</fi>
        <jt>{jt}</jt>
        <te>{esc(text)}</te>
      </sr>
''' for n, fill, colour, text in ((1, released, "White", te), (2, pressed, text_colour, te if te_on is None else te_on)))


def button(bi, name, lt, tp, wt, ht, te="", channel=None, address=None, feedback="momentary", font=3, jt=5,
           fills=("5", "DarkAqua"), text_colour="White", flip=None, te_on=None, show=None):
    extra = f"      <ap>0</ap>\n      <ad>{address}</ad>\n" if address is not None else ""
    extra += f"      <cp>0</cp>\n      <ch>{channel}</ch>\n" if channel is not None else ""
    flips = f'      <pf type="stan">{flip}</pf>\n' if flip else ""
    flips += f'      <pf type="sShow">{show}</pf>\n' if show else ""
    return f'''    <button type="general">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
{extra}      <fb>{feedback}</fb>
{flips}{looks(fills[0], fills[1], text_colour, font, jt, te, te_on)}    </button>
'''


def table(first_bi, rows, top, height):
    """The device rows: the name is the row's button (lit while selected),
    address and "connected" are texts beside it."""
    buttons = [button(first_bi + 100 + n, f"header{n}", lt, top, wt, 28, te, feedback="none", font=1, jt=4,
                      fills=("2", "2"))
               for n, (lt, wt, te) in enumerate(((24, 380, "Device"), (408, 220, "Address"), (632, 124, "Connected")))]
    for i in range(rows):
        tp = top + 30 + i * height
        bi = first_bi + 1 + 3 * i
        buttons.append(button(bi, f"row{i}", 24, tp, 380, height - 4, channel=1155 + i, address=1155 + 3 * i,
                              feedback="channel", font=1, jt=4, fills=("3", "6"), text_colour="Black"))
        buttons.append(button(bi + 1, f"address{i}", 408, tp, 220, height - 4, address=1156 + 3 * i,
                              feedback="none", font=1, jt=4, fills=("3", "3")))
        buttons.append(button(bi + 2, f"connected{i}", 632, tp, 124, height - 4, address=1157 + 3 * i,
                              feedback="none", font=1, jt=4, fills=("3", "3")))
    return buttons


def scroll(first_bi, top, bottom):
    return [button(first_bi, "up", 762, top, 36, 40, "^", channel=1165, address=1185, font=1),
            button(first_bi + 1, "down", 762, bottom - 40, 36, 40, "v", channel=1166, address=1186, font=1)]


ROW = 44
known = [title(1, "Bluetooth"),
         button(2, "enable", 600, 22, 176, 44, "Off", channel=1150, address=1150, feedback="channel",
                fills=("5", "6"), text_colour="Black", te_on="On")]
known += table(10, 5, 84, ROW)
known += scroll(40, 114, 84 + 30 + 5 * ROW)
known += [button(50, "search", 24, 380, 176, 44, "Search", channel=1151, address=1151),
          button(51, "connect", 216, 380, 176, 44, "Connect", channel=1153, address=1153),
          button(52, "remove", 408, 380, 176, 44, "Remove", channel=1154, address=1154),
          button(53, "back", 600, 380, 176, 44, "Back", flip="__setupConnectionNetworks")]

SEARCH_ROW = 32
found = [title(1, "Bluetooth devices found")]
found += table(10, 9, 76, SEARCH_ROW)
found += scroll(40, 106, 76 + 30 + 9 * SEARCH_ROW)
found += [button(50, "pair", 408, 412, 176, 44, "Pair", channel=1168, address=1188),
          button(51, "stop", 600, 412, 176, 44, "Stop", channel=1152)]


def write(name, buttons):
    with open(os.path.join(HERE, name + ".xml"), "w", encoding="utf-8") as f:
        f.write(page(name, buttons))


# Other generators load this one for its helpers: only a run of its own writes.
if __name__ == "__main__":
    write("__setupConnectionNetworksBluetooth", known)
    write("__setupConnectionNetworksBluetoothDeviceSearch", found)
