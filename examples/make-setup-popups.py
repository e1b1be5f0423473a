#!/usr/bin/env python3
"""Writes the popups of the setup pages for 800x480 (user/__system/pages/
res800x480/): the warning popup "__warningMessage" with its prepared messages
chosen by level 70, the confirmation "__confirmationDialog" with its kinds on
level 110 and its countdown on level 111, "__connectionStatus", the
power-fault notice "__errorMessage", the Wi-Fi
security popups "__wirelessSecuritySimple" and "__wirelessSecurityEnterprise"
that the site survey opens, and the
mesh radio's site survey "__siteSurveyMesh" and statistics
"__statistics_Mesh". Every
button is on port 0 at the addresses and channels the setup object uses. Run
it after a change here, then make-sizes.py for the other screens, and commit
what they write."""

import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "user/__system/pages/res800x480")

def esc(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")

def popup(name, left, top, width, height, buttons, modal=True):
    return f'''<?xml version="1.0" encoding="utf-8"?>
<root>
  <page type="subpage">
    <name>{name}</name>
    <left>{left}</left>
    <top>{top}</top>
    <width>{width}</width>
    <height>{height}</height>
    <modal>{1 if modal else 0}</modal>
    <showEffect>5</showEffect>
    <showTime>2</showTime>
    <hideEffect>5</hideEffect>
    <hideTime>2</hideTime>
    <sr number="1">
      <bs>Frame</bs>
      <cb>Grey8</cb>
      <cf>3</cf>
    </sr>
{"".join(buttons)}  </page>
</root>
'''

def text(bi, name, lt, tp, wt, ht, te, address=None, font=2, colour="White", jt=5, frame=False):
    addr = f"      <ap>0</ap>\n      <ad>{address}</ad>\n" if address is not None else ""
    border = "        <bs>Frame</bs>\n        <cb>4</cb>\n        <cf>2</cf>\n" if frame else ""
    return f'''    <button type="general">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
{addr}      <fb>none</fb>
      <sr number="1">
{border}        <ct>{colour}</ct>
        <fi>{font}</fi>
        <jt>{jt}</jt>
        <ww>1</ww>
        <te>{esc(te)}</te>
      </sr>
    </button>
'''

def states(bi, name, lt, tp, wt, ht, level, texts, address=None):
    addr = f"      <ap>0</ap>\n      <ad>{address}</ad>\n" if address is not None else ""
    srs = "".join(f'''      <sr number="{i + 1}">
        <ct>White</ct>
        <fi>2</fi>
        <jt>5</jt>
        <ww>1</ww>
        <te>{esc(t)}</te>
      </sr>
''' for i, t in enumerate(texts))
    return f'''    <button type="multiBargraph">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
{addr}      <lp>0</lp>
      <lv>{level}</lv>
      <rl>0</rl>
      <rh>{len(texts) - 1}</rh>
{srs}    </button>
'''

def key(bi, name, lt, tp, wt, ht, te, channel=None, address=None, hide=None, colours=("5", "DarkAqua")):
    addr = f"      <ap>0</ap>\n      <ad>{address}</ad>\n" if address is not None else ""
    ch = f"      <cp>0</cp>\n      <ch>{channel}</ch>\n" if channel is not None else ""
    flip = f'      <pf type="sHide">{hide}</pf>\n' if hide else ""
    return f'''    <button type="general">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
{addr}{ch}      <fb>momentary</fb>
{flip}      <sr number="1">
        <bs>Bevel</bs>
        <cf>{colours[0]}</cf>
        <ct>White</ct>
        <fi>3</fi>
        <jt>5</jt>
        <te>{te}</te>
      </sr>
      <sr number="2">
        <bs>Bevel</bs>
        <cf>{colours[1]}</cf>
        <ct>White</ct>
        <fi>3</fi>
        <jt>5</jt>
        <te>{te}</te>
      </sr>
    </button>
'''

# The prepared messages of the warning popup, by the value of level 70;
# message 20 is the free text that the pages write into state 21.
messages = [""] * 23
messages[0] = "The battery is low. Connect the panel to power."
messages[6] = "These are the panel's own pages: what you change here changes the panel itself."
messages[11] = "The password does not follow the rules of the security profile."
messages[12] = "Updating the firmware. Do not remove power."
messages[13] = "The firmware is updated. The panel restarts."
messages[15] = "The media with the user pages was removed."
messages[16] = "The action failed."
messages[17] = "Restoring the factory firmware. Do not remove power."
messages[18] = "The power is too low: the panel shuts down."
messages[19] = "The panel shuts down."
messages[21] = "Keep holding for the setup pages."
messages[22] = "Keep holding to shut the panel down."

warning = popup("__warningMessage", 100, 100, 600, 280, [
    states(1, "message", 20, 20, 560, 170, 70, messages, address=1102),
    key(2, "close", 180, 206, 240, 56, "OK", address=1102),
])

kinds = [""] * 12
kinds[0] = "Restore the factory settings?"
kinds[1] = "Remove the user pages?"
kinds[2] = "Clear the connection logs?"
kinds[3] = "Reset the statistics?"
kinds[4] = "Take the device name from the master?"
kinds[11] = "Change the firmware?"

confirmation = popup("__confirmationDialog", 100, 80, 600, 320, [
    # Tall enough for two lines: the system fonts keep their size on the
    # smaller screens, where a question wraps.
    states(1, "kind", 20, 12, 560, 96, 110, kinds),
    text(2, "question", 20, 110, 560, 40, "", address=441),
    text(3, "detail", 20, 150, 560, 30, "", address=440, font=1, colour="Grey11"),
    text(4, "firmware", 20, 180, 560, 30, "", address=1100, font=1, colour="Grey11"),
    states(5, "countdown", 20, 212, 560, 30, 111,
        ["", "OK in 1 s", "OK in 2 s", "OK in 3 s", "OK in 4 s", "OK in 5 s"]),
    key(6, "ok", 40, 248, 240, 56, "OK", channel=412, address=411),
    key(7, "cancel", 320, 248, 240, 56, "Cancel", channel=413, address=413, colours=("6", "DarkOrange")),
])

connection = popup("__connectionStatus", 200, 150, 400, 180, [
    text(1, "status", 20, 20, 360, 80, "Connecting to the master...", font=2),
    key(2, "close", 80, 110, 240, 50, "Close", hide="__connectionStatus"),
], modal=False)

# The power page's power-fault notice, raised over the current page while
# the platform reports a fault of the panel's power.
error = popup("__errorMessage", 150, 120, 500, 240, [
    text(1, "message", 20, 20, 460, 130, "The panel's power supply has a fault. Check its power.", font=2),
    key(2, "close", 130, 166, 240, 56, "OK", hide="__errorMessage"),
])

# The simple Wi-Fi security modes (open, WEP, WPA-PSK) of a network: its name,
# the mode that the mode key steps, the pass phrase (shown masked), the WEP
# settings (key length, authentication, transmit key and the key it selects,
# the four keys and the keys made from a pass phrase; the setup page disables
# what a mode does not use), save and cancel.
security = popup("__wirelessSecuritySimple", 100, 20, 600, 440, [
    text(1, "title", 20, 10, 560, 40, "Wi-Fi security", font=4),
    text(2, "networkLabel", 20, 60, 140, 40, "Network", font=1, jt=4),
    text(3, "network", 170, 60, 410, 40, "", address=630, font=1, jt=4, frame=True),
    text(4, "modeLabel", 20, 106, 140, 40, "Security", font=1, jt=4),
    key(5, "mode", 170, 106, 410, 40, "", channel=356, address=638),
    text(6, "phraseLabel", 20, 152, 140, 40, "Pass phrase", font=1, jt=4),
    key(7, "phrase", 170, 152, 410, 40, "", channel=631, address=631),
    text(8, "phraseNote", 170, 194, 410, 28, "", address=682, font=1, colour="Grey11", jt=4),
    text(11, "lengthLabel", 20, 226, 140, 40, "WEP key", font=1, jt=4),
    key(12, "length", 170, 226, 120, 40, "", channel=671, address=671),
    text(13, "authLabel", 310, 226, 120, 40, "Sign-on", font=1, jt=4),
    key(14, "auth", 440, 226, 140, 40, "", channel=679, address=679),
    text(15, "transmitLabel", 20, 272, 140, 40, "Transmit key", font=1, jt=4),
    key(16, "transmit", 170, 272, 60, 40, "", channel=673, address=673),
    text(17, "transmitKey", 240, 272, 340, 40, "", address=678, font=1, jt=4, frame=True),
    key(18, "key1", 20, 318, 100, 40, "Key 1", channel=674, address=674),
    key(19, "key2", 128, 318, 100, 40, "Key 2", channel=675, address=675),
    key(20, "key3", 236, 318, 100, 40, "Key 3", channel=676, address=676),
    key(21, "key4", 344, 318, 100, 40, "Key 4", channel=677, address=677),
    key(22, "keysFromPhrase", 452, 318, 128, 40, "Phrase", channel=672),
    key(9, "save", 60, 376, 220, 48, "Save", channel=736, hide="__wirelessSecuritySimple"),
    key(10, "cancel", 320, 376, 220, 48, "Cancel", channel=738, hide="__wirelessSecuritySimple"),
])

# The enterprise Wi-Fi security modes (WPA/WPA2 with EAP) of a network: its
# name, the mode that the mode key steps, key management, the identities and
# password (masked), certificate and key files, the inner authentication,
# PEAP version and the PAC settings; the fields a mode does not use are
# disabled by the setup page. Save and cancel as on the simple popup.
enterprise = popup("__wirelessSecurityEnterprise", 40, 10, 720, 460, [
    text(1, "title", 20, 10, 680, 40, "Wi-Fi security (enterprise)", font=4),
    text(2, "label632", 10, 60, 130, 34, "Network", font=1, jt=4),
    text(3, "field632", 145, 60, 205, 34, "", address=632, font=1, jt=4, frame=True),
    text(4, "label638", 10, 102, 130, 34, "Security", font=1, jt=4),
    key(5, "field638", 145, 102, 205, 34, "", channel=357, address=638),
    text(6, "label1139", 10, 144, 130, 34, "Key mgmt", font=1, jt=4),
    key(7, "field1139", 145, 144, 205, 34, "", channel=1139, address=1139),
    text(8, "label633", 10, 186, 130, 34, "Identity", font=1, jt=4),
    key(9, "field633", 145, 186, 205, 34, "", channel=633, address=633),
    text(10, "label634", 10, 228, 130, 34, "Anonymous", font=1, jt=4),
    key(11, "field634", 145, 228, 205, 34, "", channel=634, address=634),
    text(12, "label635", 10, 270, 130, 34, "Password", font=1, jt=4),
    key(13, "field635", 145, 270, 205, 34, "", channel=635, address=635),
    text(14, "label637", 10, 312, 130, 34, "Inner auth", font=1, jt=4),
    key(15, "field637", 145, 312, 205, 34, "", channel=637, address=637),
    text(16, "label636", 360, 60, 140, 34, "CA file", font=1, jt=4),
    key(17, "field636", 505, 60, 205, 34, "", channel=636, address=636),
    text(18, "label713", 360, 102, 140, 34, "Client cert", font=1, jt=4),
    key(19, "field713", 505, 102, 205, 34, "", channel=713, address=713),
    text(20, "label714", 360, 144, 140, 34, "Private key", font=1, jt=4),
    key(21, "field714", 505, 144, 205, 34, "", channel=714, address=714),
    text(22, "label715", 360, 186, 140, 34, "Key password", font=1, jt=4),
    key(23, "field715", 505, 186, 205, 34, "", channel=715, address=715),
    text(24, "label694", 360, 228, 140, 34, "PEAP version", font=1, jt=4),
    key(25, "field694", 505, 228, 205, 34, "", channel=694, address=694),
    text(26, "label734", 360, 270, 140, 34, "PAC provision", font=1, jt=4),
    key(27, "field734", 505, 270, 205, 34, "", channel=734, address=734),
    text(28, "label735", 360, 312, 140, 34, "PAC file", font=1, jt=4),
    key(29, "field735", 505, 312, 205, 34, "", channel=735, address=735),
    text(30, "label729", 360, 354, 140, 34, "PAC renew", font=1, jt=4),
    key(31, "field729", 505, 354, 205, 34, "", channel=729, address=729),
    key(32, "save", 110, 404, 220, 46, "Save", channel=736, hide="__wirelessSecurityEnterprise"),
    key(33, "cancel", 390, 404, 220, 46, "Cancel", channel=738, hide="__wirelessSecurityEnterprise"),
])

def bar(bi, name, lt, tp, wt, ht, level, high=255):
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
      <rh>{high}</rh>
      <dr>horizontal</dr>
      <sr number="1"><bs>Frame</bs><cb>4</cb><cf>2</cf><ct>White</ct><fi>1</fi><jt>5</jt><te>$P%</te></sr>
      <sr number="2"><bs>Frame</bs><cb>4</cb><cf>DarkAqua</cf><ct>White</ct><fi>1</fi><jt>5</jt><te>$P%</te></sr>
    </button>
'''

def linked(bi, name, lt, tp, wt, ht, address, channel, looks):
    """A button written at address and lit while channel is on."""
    srs = "".join(f'      <sr number="{n}">\n{sr}      </sr>\n' for n, sr in enumerate(looks, 1))
    return f'''    <button type="general">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
      <ap>0</ap>
      <ad>{address}</ad>
      <cp>0</cp>
      <ch>{channel}</ch>
      <fb>channel</fb>
{srs}    </button>
'''

def cell(bi, name, lt, tp, wt, ht, address, channel, jt):
    """A value of a survey row: its text at address, lit while the row's
    network is selected (channel), pressed to select it."""
    return linked(bi, name, lt, tp, wt, ht, address, channel,
                  [f"        <cf>{fill}</cf>\n        <ct>White</ct>\n        <fi>1</fi>\n        <jt>{jt}</jt>\n"
                   for fill in ("2", "DarkAqua")])

def indicator(bi, name, lt, tp, wt, address, channel):
    """The sort column's bar under its heading (shown on the current column
    only): white in the column's own order, aqua while channel has it turned."""
    return linked(bi, name, lt, tp, wt, 5, address, channel,
                  [f"        <cf>{fill}</cf>\n" for fill in ("White", "DarkAqua")])

# The mesh networks the radio finds, ten rows of extended PAN id, channel and
# flag; the headings sort, the rows select one network, Connect joins it.
mesh_columns = [("Extended PAN id", 20, 300, 754, 794, 759, 0, 4), ("Channel", 324, 120, 755, 795, 760, 1, 5),
                ("Flag", 448, 132, 756, 796, 761, 2, 5)]
mesh_survey = [text(1, "title", 20, 10, 560, 36, "Mesh site survey", font=4)]
bi = 2
for heading, left, width, channel, mark, turned, _, _ in mesh_columns:
    mesh_survey.append(key(bi, f"sort{channel}", left, 50, width, 30, heading, channel=channel))
    mesh_survey.append(indicator(bi + 1, f"order{turned}", left, 81, width, mark, turned))
    bi += 2
for row in range(10):
    for heading, left, width, _, _, _, offset, jt in mesh_columns:
        mesh_survey.append(cell(bi, f"row{row}{offset}", left, 90 + row * 26, width, 24, 740 + 5 * row + offset,
                                740 + row, jt))
        bi += 1
for name, left, width, te, channel, address, hide in (
        ("up", 20, 100, "Up", 750, 790, None), ("down", 128, 100, "Down", 751, 791, None),
        ("connect", 236, 180, "Connect", 753, 793, None), ("close", 424, 156, "Close", None, None, "__siteSurveyMesh")):
    mesh_survey.append(key(bi, name, left, 356, width, 48, te, channel=channel, address=address, hide=hide))
    bi += 1
site_survey_mesh = popup("__siteSurveyMesh", 100, 30, 600, 420, mesh_survey)

# The radio's link while the popup is up: channel, parent and latency as
# texts, the parent's and the gateway's link and the gateway samples as levels.
mesh_statistics = [text(1, "title", 20, 10, 460, 36, "Mesh statistics", font=4)]
for row, (caption, address) in enumerate((("Channel", 453), ("Parent", 454), ("Latency", 455))):
    mesh_statistics.append(text(2 + 2 * row, f"label{address}", 20, 56 + row * 40, 180, 34, caption, font=1, jt=4))
    mesh_statistics.append(text(3 + 2 * row, f"value{address}", 210, 56 + row * 40, 270, 34, "", address=address,
                                font=1, jt=4, frame=True))
for row, (caption, level) in enumerate((("Parent link", 130), ("Gateway link", 131), ("Gateway samples", 132))):
    mesh_statistics.append(text(8 + 2 * row, f"label{level}", 20, 176 + row * 40, 180, 34, caption, font=1, jt=4))
    mesh_statistics.append(bar(9 + 2 * row, f"level{level}", 210, 176 + row * 40, 270, 34, level))
mesh_statistics.append(key(14, "close", 140, 300, 220, 48, "Close", hide="__statistics_Mesh"))
statistics_mesh = popup("__statistics_Mesh", 150, 56, 500, 368, mesh_statistics)

# Other generators load this one for its helpers: only a run of its own writes.
if __name__ == "__main__":
    for name, body in (("__warningMessage", warning), ("__confirmationDialog", confirmation),
                       ("__connectionStatus", connection), ("__errorMessage", error),
                       ("__wirelessSecuritySimple", security),
                       ("__wirelessSecurityEnterprise", enterprise),
                       ("__siteSurveyMesh", site_survey_mesh), ("__statistics_Mesh", statistics_mesh)):
        with open(os.path.join(HERE, name + ".xml"), "w") as out:
            out.write(body)
