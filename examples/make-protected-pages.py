#!/usr/bin/env python3
"""Writes the installer's pages behind Password 5 that the other scripts do
not (user/__system/pages/res800x480/), every button on port 0:
- "__calibrateTest", the touch test: a hold of 2 s on the calibrate key of
  "__protected" (channel 80) opens it. Pressure (text 584, keys 86/85 at
  587/588), resistance (583, keys 84/83 at 581/580) and tolerance (591, keys
  921/920 at 590/589), the test's state on level 99 (ready, testing,
  stopped, failed), Test (88: starts and stops it), Revert (87, at 585) and
  Keep (89, at 586), which the calibration device enables and disables.
- "__setupConfiguration", the panel's configuration (channel 1211 of the
  passwords page): the security profile in use (level 359), the one chosen
  (1133 standard, 1134 secure, 1135 DoD, lit on their channels), Apply (1136)
  and Undo (1110, back to the profile in use); remote access (28, named by
  text 268: Telnet or SSH), page tracking (19), the function keys shown (20),
  no display time-out (38), zero configuration (1111), the flyout (1112),
  file sharing (1215) and the picture preview (1214); the factory reset
  (410) and the removal of the user pages (411), each asking first.
- "__protectedSecondaryID", the names the panel goes by besides its device
  number (channel 290 of the network page): the device name (text 128,
  entered through 147), the name it announces to masters that discover it
  (text 199, entered through 199) and whether the host, web and discovery
  names follow the device name (297, asking first when it is switched on).
The looks are those of the setup menus. Run it after a change here, then
make-sizes.py for the other screens, and commit what they write."""

import importlib.util
import os

# The looks and helpers are those of the setup menus, with the Bluetooth
# pages' frame and the popups' texts that they load.
_spec = importlib.util.spec_from_file_location(
    "setup_menus", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-setup-menus.py"))
menus = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(menus)
bt, popups = menus.bt, menus.popups
label, value, key, switch, done = menus.label, menus.value, menus.key, menus.switch, menus.done


def back(bi):
    return key(bi, "back", 408, 412, 176, 48, "Back", flip="__protected")


def stepper(bi, name, tp, te, shown, down, up):
    """A value and its - and + keys, each key at an address of its own so
    that the test can take them away while it runs."""
    return [label(bi, name + "Label", 24, tp, 240, 44, te),
            value(bi + 1, name, 272, tp, 120, 44, shown, jt=5),
            key(bi + 2, name + "Down", 400, tp, 60, 44, "-", channel=down[0], address=down[1]),
            key(bi + 3, name + "Up", 468, tp, 60, 44, "+", channel=up[0], address=up[1])]


def calibrate_test():
    buttons = [bt.title(1, "Touch test")]
    for i, (name, te, shown, down, up) in enumerate((("pressure", "Pressure", 584, (86, 587), (85, 588)),
                                                     ("resistance", "Resistance", 583, (84, 581), (83, 580)),
                                                     ("tolerance", "Tolerance", 591, (921, 590), (920, 589)))):
        buttons += stepper(10 + 4 * i, name, 84 + i * 52, te, shown, down, up)
    buttons += [popups.states(30, "testState", 552, 84, 224, 44, 99, ["Ready", "Testing", "Test stopped",
                                                                      "Test failed"]),
                key(31, "test", 552, 136, 224, 44, "Test", channel=88),
                key(32, "revert", 552, 188, 224, 44, "Revert", channel=87, address=585),
                key(33, "keep", 552, 240, 224, 44, "Keep", channel=89, address=586),
                popups.text(34, "help", 24, 300, 752, 92,
                            "Step the values, then Test: the screen measures touches with them until Test is "
                            "pressed again. Keep stores them; Revert goes back to the ones kept.",
                            font=1, colour="Grey6", jt=1),
                back(40), done(41, 600, 412, 176, 48)]
    return buttons


def remote(bi, lt, tp, wt, ht):
    """Remote access on or off (channel 28), named by text 268, whose long
    name ("Enable/Disable Remote Access via Telnet") takes two lines."""
    looks = [f"        <bs>Bevel</bs>\n        <cb>4</cb>\n        <cf>{fill}</cf>\n        <ct>{colour}</ct>\n"
             "        <fi>1</fi>\n        <jt>5</jt>\n        <ww>1</ww>\n"
             for fill, colour in (("5", "White"), ("6", "Black"))]
    return popups.linked(bi, "remote", lt, tp, wt, ht, 268, 28, looks)


def configuration():
    buttons = [bt.title(1, "Configuration"),
               label(10, "profileLabel", 24, 84, 240, 44, "Security profile"),
               popups.states(11, "profile", 272, 84, 120, 44, 359, ["Standard", "Secure", "DoD"])]
    for i, (te, channel) in enumerate((("Standard", 1133), ("Secure", 1134), ("DoD", 1135))):
        buttons.append(key(12 + i, f"choose{te}", 24 + i * 128, 136, 120, 44, te, channel=channel,
                           feedback="channel", fills=("5", "6"), text_colour="Black"))
    buttons += [key(15, "apply", 24, 188, 248, 44, "Apply profile", channel=1136),
                key(16, "undo", 280, 188, 112, 44, "Undo", channel=1110),
                remote(17, 24, 240, 368, 52),
                key(18, "factoryReset", 24, 300, 368, 44, "Factory reset", channel=410),
                key(19, "removePages", 24, 352, 368, 44, "Remove user pages", channel=411),
                # The camera, where the panel has one (make-setup-subpages.py).
                menus.subpages.viewer(20, "camera", 24, 412, 1260, 1)]
    for i, (name, te, channel) in enumerate((("pageTrack", "Page tracking", 19), ("functions", "Function keys", 20),
                                             ("noTimeout", "No time-out", 38), ("zeroConf", "Zero config", 1111),
                                             ("flyout", "Flyout", 1112), ("sharing", "File sharing", 1215),
                                             ("preview", "Picture preview", 1214))):
        buttons.append(switch(30 + i, name, 416, 84 + i * 46, 360, te, channel))
    buttons += [back(40), done(41, 600, 412, 176, 48)]
    return buttons


def secondary_id():
    buttons = [bt.title(1, "Device names"),
               label(10, "deviceNameLabel", 24, 84, 240, 44, "Device name"),
               key(11, "deviceName", 272, 84, 504, 44, "", channel=147, address=128, jt=4),
               label(12, "rqtNameLabel", 24, 136, 240, 44, "Discovery name"),
               key(13, "rqtName", 272, 136, 504, 44, "", channel=199, address=199, jt=4),
               switch(14, "nameSync", 24, 200, 368, "Names follow", 297),
               popups.text(15, "help", 24, 260, 752, 92,
                           "While the names follow, the host name, the web-control name and the discovery name "
                           "are the device name.", font=1, colour="Grey6", jt=1),
               key(40, "back", 408, 412, 176, 48, "Back", flip="__setupConnectionNetworks"),
               done(41, 600, 412, 176, 48)]
    return buttons


if __name__ == "__main__":
    for name, buttons in (("__calibrateTest", calibrate_test()), ("__setupConfiguration", configuration()),
                          ("__protectedSecondaryID", secondary_id())):
        bt.write(name, buttons)
