#!/usr/bin/env python3
"""Writes the network and download pages of the setup pages for 800x480
(user/__system/pages/res800x480/): "__setupConnectionNetworks", the wired
interface and the master connection, "__progress", which a download from
the master shows, the Wi-Fi site survey "__siteSurvey" and the list of the
masters found on the network "__masterList" (the security
popup a network chosen there opens is in make-setup-popups.py). Every button is on port 0 at the addresses and channels the
network page manager and the notifications use. Run it after a change here,
then make-sizes.py for the other screens, and commit what they write."""

import importlib.util
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "user/__system/pages/res800x480")

# The page frame and the text escape are those of the Bluetooth pages.
_spec = importlib.util.spec_from_file_location(
    "bluetooth_pages", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-bluetooth-pages.py"))
_bluetooth = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_bluetooth)
esc = _bluetooth.esc
page = _bluetooth.page


def label(bi, name, lt, tp, wt, ht, te, font=1, colour="Grey6", jt=4):
    return f'''    <button type="general">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
      <fb>none</fb>
      <sr number="1">
        <ct>{colour}</ct>
        <fi>{font}</fi>
        <jt>{jt}</jt>
        <te>{esc(te)}</te>
      </sr>
    </button>
'''


def two_states(border, font, jt, te=""):
    """The released and pressed looks of a button."""
    text = f"        <te>{esc(te)}</te>\n" if te else ""
    return "".join(f'''      <sr number="{n}">
        <bs>{border}</bs>
        <cb>4</cb>
        <cf>{fill}</cf>
        <ct>White</ct>
        <fi>{font}</fi>
        <jt>{jt}</jt>
{text}      </sr>
''' for n, fill in ((1, "3" if border == "Frame" else "5"), (2, "5" if border == "Frame" else "DarkAqua")))


def button(bi, name, lt, tp, wt, ht, extra, feedback, looks):
    return f'''    <button type="general">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
{extra}      <fb>{feedback}</fb>
{looks}    </button>
'''


def field(bi, name, lt, tp, wt, ht, address, channel=None):
    """A value the page manager writes (address); a channel makes it a
    button that opens the keypad or steps the value."""
    extra = f"      <ap>0</ap>\n      <ad>{address}</ad>\n"
    if channel is not None:
        extra += f"      <cp>0</cp>\n      <ch>{channel}</ch>\n"
    return button(bi, name, lt, tp, wt, ht, extra, "momentary" if channel is not None else "none",
                  two_states("Frame", 1, 4))


def key(bi, name, lt, tp, wt, ht, te, channel=None, flip=None):
    extra = f"      <cp>0</cp>\n      <ch>{channel}</ch>\n" if channel is not None else ""
    looks = (f'      <pf type="stan">{flip}</pf>\n' if flip else "") + two_states("Bevel", 3, 5, te)
    return button(bi, name, lt, tp, wt, ht, extra, "momentary", looks)


def bar(bi, name, lt, tp, wt, ht, level):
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
      <rh>100</rh>
      <dr>horizontal</dr>
      <sr number="1"><bs>Frame</bs><cb>4</cb><cf>3</cf><ct>White</ct><fi>2</fi><jt>5</jt><te>$P%</te></sr>
      <sr number="2"><bs>Frame</bs><cb>4</cb><cf>DarkAqua</cf><ct>White</ct><fi>2</fi><jt>5</jt><te>$P%</te></sr>
    </button>
'''


def connection(bi, lt, tp, wt, ht):
    """The link's state as the notifications keep it on level 8 (0 to 11)."""
    names = ["No status", "Connected", "Connected", "Connected, authenticated", "Connected, authenticated",
             "Connected, encrypted", "Connected, encrypted", "Invalid user", "Access not allowed",
             "Blink missed", "Blink missed", "Blink missed"]
    srs = "".join(f'''      <sr number="{i + 1}">
        <bs>Frame</bs>
        <cb>4</cb>
        <cf>{"5" if i in (2, 4, 6) else "3"}</cf>
        <ct>White</ct>
        <fi>1</fi>
        <jt>5</jt>
        <te>{esc(t)}</te>
      </sr>
''' for i, t in enumerate(names))
    return f'''    <button type="multiBargraph">
      <bi>{bi}</bi>
      <na>connection</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
      <lp>0</lp>
      <lv>8</lv>
      <rl>0</rl>
      <rh>11</rh>
{srs}    </button>
'''


def lamp(bi, lt, tp, size):
    """Lit while channel 1 is on: the master's blinks."""
    return f'''    <button type="general">
      <bi>{bi}</bi>
      <na>lamp</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{size}</wt>
      <ht>{size}</ht>
      <cp>0</cp>
      <ch>1</ch>
      <fb>channel</fb>
      <sr number="1"><bs>Rounded</bs><cb>4</cb><cf>3</cf></sr>
      <sr number="2"><bs>Rounded</bs><cb>4</cb><cf>DarkAqua</cf></sr>
    </button>
'''


ROW = 34
TOP = 72
# Wide enough for the longest label ("Secondary DNS", "Device number"); the
# field takes the rest of the column's 364 pixels.
LABEL = 156
# The set system number's field, and after it the link's own ("Link", 127).
SYSTEM_WIDTH = 80
LINK_LABEL = 48

# (label, address, channel) of the wired interface, then of the master.
wired = [("MAC address", 120, None), ("Addressing", 113, 43), ("IP address", 114, 44),
         ("Subnet mask", 116, 46), ("Gateway", 115, 45), ("Host name", 117, 47),
         ("Primary DNS", 118, 48), ("Secondary DNS", 119, 49), ("Domain", 110, 40)]
master = [("Connection", 112, 42), ("Mode", 121, 141), ("Master", 122, 142), ("System", 123, 143),
          ("Port", 124, 144), ("User", 125, 145), ("Password", 126, 146), ("Device number", 111, 41),
          ("Device name", 128, 147)]

buttons = [label(1, "title", 24, 16, 752, 44, "Connection and networks", font=4, colour="White")]
bi = 2
for column, (left, rows, heading) in enumerate(((24, wired, "Wired interface"), (412, master, "Master"))):
    # The master's heading leaves room for the key to the list of masters.
    buttons.append(label(bi, f"heading{column}", left, TOP - 10, 364 if column == 0 else 250, 28, heading, font=2,
                         colour="White"))
    bi += 1
    for row, (text, address, channel) in enumerate(rows):
        top = TOP + 22 + row * ROW
        buttons.append(label(bi, f"label{address}", left, top, LABEL, ROW - 4, text))
        # The system row also shows the system number the link reports
        # (127) beside the one set for the Auto mode.
        width = SYSTEM_WIDTH if address == 123 else 360 - LABEL
        buttons.append(field(bi + 1, f"field{address}", left + LABEL + 4, top, width, ROW - 4, address,
                             channel))
        if address == 123:
            link_left = left + LABEL + 4 + SYSTEM_WIDTH
            link_system = (link_left, top)
        bi += 2
# Under the rows the status line, the master's blinks and the link's state,
# each as wide as its longest text ("Attempting via Ethernet", "Connected,
# authenticated"); at the bottom the survey keys, "Back" and "Apply".
buttons.append(field(bi, "status", 24, 402, 400, 32, 27))
# Only a panel with Wi-Fi has access points to survey, only one with a mesh
# radio has mesh networks: the page shows each key where there is. The mesh
# key's address lies outside the survey rows' texts (740-789), which would
# blank it.
buttons.append(button(bi + 5, "siteSurvey", 24, 438, 180, 40,
                      "      <ap>0</ap>\n      <ad>739</ad>\n      <cp>0</cp>\n      <ch>739</ch>\n", "momentary",
                      two_states("Bevel", 3, 5, "Site survey")))
buttons.append(button(bi + 6, "meshSurvey", 212, 438, 180, 40,
                      "      <ap>0</ap>\n      <ad>799</ad>\n      <cp>0</cp>\n      <ch>788</ch>\n", "momentary",
                      two_states("Bevel", 3, 5, "Mesh survey")))
# The names besides the device number: "__protectedSecondaryID" (clear of
# the status line's width, under which the mesh survey key sits).
buttons.append(key(bi + 7, "names", 428, 438, 132, 40, "Names", channel=290))
buttons.append(lamp(bi + 3, 448, 404, 28))
buttons.append(connection(bi + 4, 484, 402, 292, 32))
# The masters found on the network: the key opens their list and starts
# the search (channel 1290).
buttons.append(key(bi + 8, "masters", 666, TOP - 12, 110, 30, "Find", channel=1290, flip="__masterList"))
buttons.append(key(bi + 1, "back", 568, 438, 100, 40, "Back", flip="__protected"))
buttons.append(key(bi + 2, "apply", 676, 438, 100, 40, "Apply", channel=71))

link_left, link_top = link_system
buttons.append(label(bi + 8, "linkSystemLabel", link_left + 4, link_top, LINK_LABEL, ROW - 4, "Link", jt=5))
buttons.append(field(bi + 9, "linkSystem", link_left + 4 + LINK_LABEL, link_top,
                     360 - LABEL - SYSTEM_WIDTH - 4 - LINK_LABEL, ROW - 4, 127))

network = page("__setupConnectionNetworks", buttons)

progress = page("__progress", [
    label(1, "title", 24, 16, 560, 44, "Download from the master", font=4, colour="White"),
    field(2, "status", 100, 120, 600, 48, 161),
    field(3, "file", 100, 180, 600, 48, 163),
    field(4, "counts", 100, 240, 600, 48, 162),
    label(5, "overallLabel", 100, 300, 600, 24, "All files"),
    bar(6, "overall", 100, 326, 600, 40, 11),
    label(7, "fileLabel", 100, 376, 600, 24, "This file"),
    bar(8, "file", 100, 402, 600, 40, 12),
])



def cell(bi, name, lt, tp, wt, ht, address, channel, jt=4):
    """A value of a survey row: its text at address, lit while the row's
    access point is selected (channel), pressed to select it."""
    extra = f"      <ap>0</ap>\n      <ad>{address}</ad>\n      <cp>0</cp>\n      <ch>{channel}</ch>\n"
    looks = "".join(f'''      <sr number="{n}">
        <cf>{fill}</cf>
        <ct>White</ct>
        <fi>1</fi>
        <jt>{jt}</jt>
      </sr>
''' for n, fill in ((1, "3"), (2, "DarkAqua")))
    return button(bi, name, lt, tp, wt, ht, extra, "channel", looks)


def indicator(bi, name, lt, tp, wt, address, channel):
    """The sort column's bar under its heading (shown on the current column
    only): white in the column's own order, aqua while channel has it turned."""
    extra = f"      <ap>0</ap>\n      <ad>{address}</ad>\n      <cp>0</cp>\n      <ch>{channel}</ch>\n"
    looks = "".join(f'''      <sr number="{n}">
        <cf>{fill}</cf>
      </sr>
''' for n, fill in ((1, "White"), (2, "DarkAqua")))
    return button(bi, name, lt, tp, wt, 5, extra, "channel", looks)


def heading_key(bi, name, lt, tp, wt, ht, te, channel):
    extra = f"      <cp>0</cp>\n      <ch>{channel}</ch>\n"
    return button(bi, name, lt, tp, wt, ht, extra, "momentary", two_states("Bevel", 1, 5, te))


# Columns of the survey: heading, left, width, heading channel, indicator
# address and channel, offset of the row's text address.
columns = [("SSID", 24, 170, 754, 794, 759, 0), ("Ch", 198, 60, 755, 795, 760, 1),
           ("Security", 262, 190, 756, 796, 761, 2), ("Signal", 456, 100, 757, 797, 762, 3),
           ("MAC", 560, 216, 758, 798, 763, 4)]
SURVEY_TOP = 100
SURVEY_ROW = 30
survey = [label(1, "title", 24, 16, 500, 44, "Wi-Fi site survey", font=4, colour="White")]
bi = 2
for heading, left, width, channel, mark, turned, _ in columns:
    survey.append(heading_key(bi, f"sort{channel}", left, 62, width, 30, heading, channel))
    survey.append(indicator(bi + 1, f"order{turned}", left, 93, width, mark, turned))
    bi += 2
for row in range(10):
    top = SURVEY_TOP + row * SURVEY_ROW
    for heading, left, width, _, _, _, offset in columns:
        survey.append(cell(bi, f"row{row}{heading}", left, top, width, SURVEY_ROW - 2, 740 + 5 * row + offset,
                           740 + row, jt=4 if offset in (0, 2, 4) else 5))
        bi += 1
for name, left, width, text, address, channel, flip in (
        ("up", 24, 100, "Up", 790, 750, None), ("down", 132, 100, "Down", 791, 751, None),
        ("refresh", 240, 140, "Refresh", None, 752, None), ("use", 388, 200, "Use network", 793, 793, None),
        ("back", 596, 180, "Back", None, None, "__setupConnectionNetworks")):
    extra = f"      <ap>0</ap>\n      <ad>{address}</ad>\n" if address is not None else ""
    if channel is not None:
        extra += f"      <cp>0</cp>\n      <ch>{channel}</ch>\n"
    looks = (f'      <pf type="stan">{flip}</pf>\n' if flip else "") + two_states("Bevel", 3, 5, text)
    survey.append(button(bi, name, left, 420, width, 48, extra, "momentary", looks))
    bi += 1
site_survey = page("__siteSurvey", survey)

# The masters the search finds, two lines each (system and model, then MAC,
# address and host name) on list addresses 1301-1320, two columns of ten;
# pressing one takes it as the master and goes back to the network page.
LIST_TOP = 70
LIST_ROW = 35
masters = [label(1, "title", 24, 16, 500, 44, "Masters on the network", font=4, colour="White")]
for index in range(20):
    left = 24 if index < 10 else 404
    top = LIST_TOP + (index % 10) * LIST_ROW
    masters.append(cell(2 + index, f"master{index + 1}", left, top, 372, LIST_ROW - 3, 1301 + index, 1301 + index))
masters.append(key(22, "back", 596, 428, 180, 44, "Back", flip="__setupConnectionNetworks"))
master_list = page("__masterList", masters)


for name, text in (("__setupConnectionNetworks.xml", network), ("__progress.xml", progress),
                   ("__siteSurvey.xml", site_survey), ("__masterList.xml", master_list)):
    with open(os.path.join(HERE, name), "w", encoding="utf-8") as f:
        f.write(text)
