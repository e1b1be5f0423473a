#!/usr/bin/env python3
"""Writes the setup page, the protected page and the power and sensor pages of
the setup pages for 800x480 (user/__system/pages/res800x480/), every button
on port 0:
- "__setup": the panel's own information (screen size 925, audio device
  1143, CPU load 1053, remote access 268) and a key for each setup page a
  user of the panel sets: "Time" (channel 72, "__time"), "Sounds"
  ("__setupSounds"), "Power" ("__setupPower"), "Status" (channel 1212) and
  "Colour" (68), the system keyboard and keypad, "Protected" (channel 77,
  which asks for Password 5 before it opens "__protected") and "Done" (1071).
- "__protected": a key for each installer's page: the network connections,
  the sensors ("__protectedSensors"), the passwords, the user access list,
  web control, SIP, smart card, NFC, streaming video, the image cache, the
  diagnostics and the user pages; the calibrate key (channel 80, captioned
  on text 80), which a hold of 2 s takes to the touch test; "Back" and
  "Done" (1071).
- "__setupPower": shutdown time (text 231, keys 282/281), low and very low
  battery (232, 284/283; 233, 286/285), charge LED (483, 781/780), auto dim
  (445), no dim on battery (289), cradle LED (293), the battery (shown on
  82) with its time (239), its level while charging (level 74, shown on
  234, "Charged" once full) or discharging (level 79, on 242), the power
  manager's version (444), docked (292) and charging (287),
  shut down (280, held), the shutdown countdown (level 211, shown on 1211)
  and the critical battery notice (240, ended by 291); "Details" opens
  "__setupPowerBattery": the charge (level 76), batteries 2 to 4 (levels 75,
  68, 69), the two batteries' readings (77, 78), the project's cradle
  channel and battery level as port and code (texts 249, 250, 257, 258) and
  the power manager's version (444).
- "__protectedSensors": brightness (text 33 on level 1, keys 3/2), contrast
  (34 on 2, 5/4), motion sensitivity (52 on 13, 162/161), light dim (51 on
  61, 165/164), dim minimum (level 64, 168/167), dark below (level 63,
  170/169), automatic brightness (166), motion wakes (163), motion test
  (179), the setup button's hold functions (288), light calibration (1281),
  the light (text 50, level 60) and motion (channel 160, level 62) as read,
  the position (180) and infrared receivers (854, 855) as reported, and the
  project's sensor ports and codes (251 to 256: light level, dark and motion
  channels, "-" without the sensor).
The buttons are drawn as the Bluetooth pages draw theirs. Run it after a
change here, then make-sizes.py for the other screens, and commit what they
write."""

import importlib.util
import os

_here = os.path.dirname(os.path.abspath(__file__))


def _load(name, file):
    spec = importlib.util.spec_from_file_location(name, os.path.join(_here, file))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


bt = _load("bluetooth_pages", "make-bluetooth-pages.py")
popups = _load("setup_popups", "make-setup-popups.py")
subpages = _load("setup_subpages", "make-setup-subpages.py")


def label(bi, name, lt, tp, wt, ht, te, font=1):
    return popups.text(bi, name, lt, tp, wt, ht, te, font=font, colour="Grey6", jt=4)


def value(bi, name, lt, tp, wt, ht, address, font=2, jt=4):
    return popups.text(bi, name, lt, tp, wt, ht, "", address=address, font=font, jt=jt, frame=True)


def key(bi, name, lt, tp, wt, ht, te, **kwargs):
    return bt.button(bi, name, lt, tp, wt, ht, te, font=1, **kwargs)


def done(bi, lt, tp, wt, ht):
    return key(bi, "done", lt, tp, wt, ht, "Done", channel=1071, fills=("6", "DarkOrange"), text_colour="Black")


def switch(bi, name, lt, tp, wt, te, channel, address=None):
    """A setting on or off: lit while the page manager reports it on."""
    return key(bi, name, lt, tp, wt, 44, te + " off", channel=channel, address=address, feedback="channel",
               fills=("5", "6"), text_colour="Black", te_on=te + " on")


def stepper(bi, name, tp, te, shown, down, up):
    """A label, the value (a text address, or a bargraph when shown is one)
    and its - and + keys, which repeat while held."""
    return [label(bi, name + "Label", 24, tp, 240, 44, te),
            shown if not isinstance(shown, int) else value(bi + 1, name, 272, tp, 120, 44, shown, jt=5),
            key(bi + 2, name + "Down", 400, tp, 60, 44, "-", channel=down),
            key(bi + 3, name + "Up", 468, tp, 60, 44, "+", channel=up)]


def bar(bi, name, lt, tp, wt, ht, level):
    """A level of 0 to 100 per cent."""
    return popups.bar(bi, name, lt, tp, wt, ht, level, high=100)


def version(bi):
    return popups.text(bi, "version", 360, 420, 416, 40, "setup pages 800x480", font=5, colour="Grey6", jt=6)


def setup():
    buttons = [bt.title(1, "Panel setup"),
               popups.text(2, "information", 24, 80, 752, 176, "", frame=True)]
    rows = (("screen", "Screen", 925), ("audio", "Audio", 1143), ("load", "Load", 1053))
    for i, (name, te, address) in enumerate(rows):
        buttons.append(label(10 + 2 * i, name + "Label", 44, 92 + i * 40, 112, 34, te))
        buttons.append(value(11 + 2 * i, name, 168, 92 + i * 40, 588, 34, address))
    buttons.append(value(17, "remote", 44, 212, 712, 34, 268, font=1))
    # "Time" is the date and time page manager's channel: it loads the
    # page's fields from the clock before it opens the page.
    pages = (("time", "Time", {"channel": 72}), ("sounds", "Sounds", {"flip": "__setupSounds"}),
             ("power", "Power", {"flip": "__setupPower"}), ("status", "Status", {"channel": 1212}),
             ("colour", "Colour", {"channel": 68}))
    for i, (name, te, action) in enumerate(pages):
        buttons.append(key(20 + i, name, 24 + i * 153, 272, 140, 60, te, **action))
    buttons += [key(3, "keyboard", 24, 344, 176, 60, "Keyboard", show="__keyboard"),
                key(4, "keypad", 216, 344, 176, 60, "Keypad", show="__keypad"),
                key(7, "protected", 408, 344, 176, 60, "Protected", channel=77),
                done(5, 600, 344, 176, 60),
                version(6)]
    return buttons


def protected():
    buttons = [bt.title(1, "Protected setup"),
               # The calibrate key or the touch test's key, by the panel
               # (viewer 1269, make-setup-subpages.py).
               subpages.viewer(3, "calibration", 600, 22, 1269, 3)]
    pages = (("network", "Network", "__setupConnectionNetworks"), ("sensors", "Sensors", "__protectedSensors"),
             ("passwords", "Passwords", "__setupPasswords"), ("users", "User access", "__setupUserAccess"),
             ("web", "Web control", "__setupWebControl"), ("sip", "SIP", "__setupSip"),
             ("smartCard", "Smart card", "__setupSmartCard"), ("nfc", "NFC", "__setupNfc"),
             ("video", "Video stream", "__setupStreamingVideo"), ("cache", "Image cache", "__setupCache"),
             ("diagnostics", "Diagnostics", "__setupDiagnostics"), ("userPages", "User pages", "__setupUserPages"))
    for i, (name, te, target) in enumerate(pages):
        row, column = divmod(i, 4)
        buttons.append(key(10 + i, name, 24 + column * 192, 112 + row * 72, 176, 60, te, flip=target))
    buttons += [key(4, "back", 24, 340, 240, 64, "Back", flip="__setup"),
                done(5, 536, 340, 240, 64),
                version(6)]
    return buttons


def power():
    buttons = [bt.title(1, "Power")]
    for i, (name, te, address, down, up) in enumerate((("shutdown", "Shut down after (min)", 231, 282, 281),
                                                       ("batteryLow", "Battery low (%)", 232, 284, 283),
                                                       ("batteryVeryLow", "Battery very low (%)", 233, 286, 285),
                                                       ("chargeLed", "Charge LED", 483, 781, 780))):
        buttons += stepper(10 + 4 * i, name, 84 + i * 52, te, address, down, up)
    buttons += [switch(30, "autoDim", 552, 84, 224, "Auto dim", 445),
                switch(31, "batteryDim", 552, 136, 224, "No dim on battery", 289),
                switch(32, "cradleLed", 552, 188, 224, "Cradle LED", 293),
                popups.text(40, "battery", 24, 300, 752, 92, "Battery", address=82, font=1, colour="Grey6", jt=1,
                            frame=True),
                label(41, "batteryTimeLabel", 44, 336, 220, 44, "Time (h:mm)"),
                value(42, "batteryTime", 272, 336, 120, 44, 239, jt=5),
                # The battery's level: discharging on 242 (level 79), charging
                # on 234 (level 74, "Charged" once full), one shown at a time.
                with_address(bar(43, "charging", 400, 336, 200, 44, 74), 234, hide=True),
                with_address(bar(44, "discharging", 400, 336, 200, 44, 79), 242),
                # The batteries one by one, the project's addresses and
                # the power manager's version.
                key(45, "batteryDetails", 608, 336, 152, 44, "Details", flip="__setupPowerBattery"),
                key(50, "shutdownKey", 24, 412, 240, 48, "Shut down (hold)", channel=280, address=280),
                key(51, "back", 408, 412, 176, 48, "Back", flip="__setup"),
                done(52, 600, 412, 176, 48),
                # The cradle and the charger as the power manager reports them.
                key(33, "docked", 552, 240, 108, 44, "Undocked", channel=292, feedback="channel", fills=("5", "6"),
                    text_colour="Black", te_on="Docked"),
                key(34, "charging", 668, 240, 108, 44, "On battery", channel=287, feedback="channel",
                    fills=("5", "6"), text_colour="Black", te_on="Charging"),
                # The shutdown countdown (level 211, 30 s to 0), shown on 1211
                # only while it runs.
                with_address(popups.bar(53, "countdown", 272, 412, 128, 48, 211, high=30).replace("$P%", "$V s"), 1211,
                             hide=True),
                # The critical battery notice on 240, over the battery's row;
                # OK (291) ends it.
                hidden(popups.text(60, "critical", 24, 300, 560, 92, "The battery is critical. Connect the panel"
                                   " to power.", address=240, font=1, jt=5, frame=True)),
                hidden(key(61, "criticalOk", 600, 322, 176, 48, "OK", channel=291, address=240))]
    return buttons


def battery():
    """The batteries as the power manager reads them, one level each; the
    project's addresses the page reports to the master on."""
    buttons = [bt.title(1, "Battery")]
    rows = (("charge", "Charge", 76, 100), ("battery2", "Battery 2", 75, 100), ("battery3", "Battery 3", 68, 100),
            ("battery4", "Battery 4", 69, 100), ("voltage1", "Battery 1 (0.1 V)", 77, 255),
            ("voltage2", "Battery 2 (0.1 V)", 78, 255))
    for i, (name, te, level, high) in enumerate(rows):
        tp = 84 + i * 52
        shown_value = reading(11 + 2 * i, name, 272, tp, 120, 44, level, high)
        if high != 100:
            shown_value = shown_value.replace("$P%", "$V")
        buttons += [label(10 + 2 * i, name + "Label", 24, tp, 240, 44, te), shown_value]
    for i, (name, te, port) in enumerate((("cradle", "Cradle channel", 249), ("batteryLevel", "Battery level", 257))):
        tp = 84 + i * 52
        buttons += [label(30 + 3 * i, name + "Label", 424, tp, 176, 44, te),
                    value(31 + 3 * i, name + "Port", 608, tp, 80, 44, port, jt=5),
                    value(32 + 3 * i, name + "Code", 696, tp, 80, 44, port + 1, jt=5)]
    buttons += [label(40, "versionLabel", 424, 188, 176, 44, "Version"),
                value(41, "powerVersion", 608, 188, 168, 44, 444, font=1, jt=5),
                key(50, "back", 408, 412, 176, 48, "Back", flip="__setupPower"),
                done(51, 600, 412, 176, 48)]
    return buttons


def reading(bi, name, lt, tp, wt, ht, level, high=100):
    """A level the page manager reports; it cannot be dragged."""
    return popups.bar(bi, name, lt, tp, wt, ht, level, high).replace("      <dr>horizontal</dr>\n",
                                                        "      <dr>horizontal</dr>\n      <lf>display</lf>\n")


def value_bar(bi, name, lt, tp, wt, ht, level, address):
    """A level of 0 to 100 per cent that also shows the setting's number
    (written at address), and sets it when dragged."""
    return bar(bi, name, lt, tp, wt, ht, level).replace("      <lp>0</lp>\n",
                                                          f"      <ap>0</ap>\n      <ad>{address}</ad>\n      <lp>0</lp>\n")


def shown(bi, name, lt, tp, wt, te, channel):
    """A state the page reports and takes no press for."""
    return key(bi, name, lt, tp, wt, 40, te, channel=channel, feedback="channel", fills=("5", "6"),
               text_colour="Black")


def with_address(button, address, hide=False):
    """A bargraph written at address, hidden until shown when hide is set."""
    button = button.replace("      <lp>0</lp>\n", f"      <ap>0</ap>\n      <ad>{address}</ad>\n      <lp>0</lp>\n", 1)
    return hidden(button) if hide else button


def hidden(button):
    """A button that starts hidden, until its page manager shows it."""
    return button.replace("      <ht>", "      <hd>1</hd>\n      <ht>", 1)


def sensors():
    buttons = [bt.title(1, "Sensors")]
    rows = (("brightness", "Brightness", 1, 33, 3, 2), ("contrast", "Contrast", 2, 34, 5, 4),
            ("motionSense", "Motion sensitivity", 13, 52, 162, 161), ("lightDim", "Light dim", 61, 51, 165, 164),
            ("dimMin", "Dim minimum", 64, None, 168, 167), ("darkBelow", "Dark below", 63, None, 170, 169))
    for i, (name, te, level, address, down, up) in enumerate(rows):
        tp, bi = 80 + i * 48, 10 + 4 * i
        shown_value = (value_bar(bi + 1, name, 272, tp, 120, 40, level, address) if address
                       else bar(bi + 1, name, 272, tp, 120, 40, level))
        buttons += [label(bi, name + "Label", 24, tp, 240, 40, te), shown_value,
                    key(bi + 2, name + "Down", 400, tp, 60, 40, "-", channel=down),
                    key(bi + 3, name + "Up", 468, tp, 60, 40, "+", channel=up)]
    buttons += [shown(34, "flippedUp", 24, 368, 160, "Flipped up", 180),
                shown(35, "ir38k", 192, 368, 160, "IR 38 kHz", 854),
                shown(36, "ir455k", 360, 368, 168, "IR 455 kHz", 855)]
    for i, (name, te, channel, address) in enumerate((("lightActive", "Auto brightness", 166, None),
                                                      ("motionActive", "Motion wakes", 163, None),
                                                      ("motionTest", "Motion test", 179, 179),
                                                      ("frontButton", "Setup button", 288, None))):
        buttons.append(key(40 + i, name, 552, 80 + i * 48, 224, 40, te + " off", channel=channel, address=address,
                           feedback="channel", fills=("5", "6"), text_colour="Black", te_on=te + " on"))
    buttons += [key(44, "calibrateLight", 552, 272, 224, 40, "Calibrate light", channel=1281, feedback="channel",
                    fills=("5", "6"), text_colour="Black"),
                value(45, "light", 552, 320, 100, 40, 50, jt=5),
                reading(46, "lightPercent", 660, 320, 116, 40, 60),
                key(47, "motion", 552, 368, 100, 40, "Still", channel=160, feedback="channel", fills=("3", "6"),
                    text_colour="Black", te_on="Moving"),
                reading(48, "motionLevel", 660, 368, 116, 40, 62),
                ]
    # The project's light level, darkness channel and motion channel: the
    # port and the code of each, which the panel writes when it has that
    # sensor; "-" while it has none.
    for i, (name, te) in enumerate((("Light", "Light"), ("Dark", "Dark"), ("Motion", "Motion"))):
        lt = 24 + i * 168
        buttons.append(label(50 + 10 * i, f"project{name}Label", lt, 420, 68, 48, te))
        for j in range(2):
            address = 251 + 2 * i + j
            buttons.append(popups.text(51 + 10 * i + j, f"project{address}", lt + 70 + j * 48, 420, 46, 48, "-",
                                       address=address, font=5, jt=5, frame=True))
    buttons += [key(80, "back", 528, 420, 120, 48, "Back", flip="__protected"),
                done(81, 656, 420, 120, 48)]
    return buttons


if __name__ == "__main__":
    for name, buttons in (("__setup", setup()), ("__protected", protected()), ("__setupPower", power()),
                          ("__setupPowerBattery", battery()),
                          ("__protectedSensors", sensors())):
        bt.write(name, buttons)
