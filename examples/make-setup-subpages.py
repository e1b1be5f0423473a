#!/usr/bin/env python3
"""Writes the setup pages' subpages (user/__system/pages/res800x480/) that the
platform shows or hides in their viewers at realisation, by what the panel
has, and the viewers' entries that the page scripts place:
- "__spPanelCameraEnable" in viewer 1260 of "__setupConfiguration": the
  camera on or off (channel 1216, lit while the camera is enabled); hidden on
  a panel without a camera.
- "__spStatusLampHours" in viewer 1272 of "__setupStatus": the lamp hours
  (text 921, the backlight's hours that the information page writes).
- "__spDisplayCalibration" in viewer 1269 of "__protected", on a panel whose
  touch is calibrated by the user: "Calibrate" (channel 80, captioned on text
  80), a press calibrates the touch, a hold of 2 s opens the touch test.
- "__spDisplayCalibrationTest" in the same viewer on the other panels:
  "Touch test", a flip to "__calibrateTest".
Each viewer has a subpage set of its own (1 to 3) listing what it shows
before the platform decides. The project file lists the subpages and the
sets. Run it after a change here, then make-sizes.py, and commit what they
write."""

import importlib.util
import os

_here = os.path.dirname(os.path.abspath(__file__))
HERE = os.path.join(_here, "user/__system/pages/res800x480")


def _load(name, file):
    spec = importlib.util.spec_from_file_location(name, os.path.join(_here, file))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# (name, page id, set, viewer address, width, height)
SUBPAGES = (("__spPanelCameraEnable", 1, 1, 1260, 368, 48),
            ("__spStatusLampHours", 2, 2, 1272, 368, 56),
            ("__spDisplayCalibration", 3, 3, 1269, 176, 44),
            ("__spDisplayCalibrationTest", 4, 3, 1269, 176, 44))


def viewer(bi, name, lt, tp, address, group):
    """The viewer of a set, as large as its subpages, transparent."""
    wt, ht = next((w, h) for _, _, s, _, w, h in SUBPAGES if s == group)
    return f'''    <button type="subPageView">
      <bi>{bi}</bi>
      <na>{name}</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
      <ap>0</ap>
      <ad>{address}</ad>
      <fb>none</fb>
      <st>{group}</st>
      <on>HORZ</on>
      <we>L/T</we>
      <sa>0</sa>
      <sr number="1">
      </sr>
    </button>
'''


def subpage(name, page_id, width, height, buttons):
    return f'''<?xml version="1.0" encoding="utf-8"?>
<root>
  <page type="subpage" popupType="subpage">
    <name>{name}</name>
    <pageID>{page_id}</pageID>
    <width>{width}</width>
    <height>{height}</height>
    <sr number="1">
    </sr>
{"".join(buttons)}  </page>
</root>
'''


def contents():
    menus = _load("setup_menus", "make-setup-menus.py")
    popups = menus.popups
    return {
        "__spPanelCameraEnable": [menus.key(1, "camera", 0, 0, 368, 48, "Camera off", channel=1216, feedback="channel",
                                            fills=("5", "6"), text_colour="Black", te_on="Camera on")],
        "__spStatusLampHours": [
            popups.text(1, "lampHoursLabel", 0, 7, 150, 42, "Lamp hours", font=1, colour="Grey6", jt=4),
            popups.text(2, "lampHours", 156, 7, 212, 42, "", address=921, font=1, jt=4, frame=True)],
        "__spDisplayCalibration": [menus.key(1, "calibrate", 0, 0, 176, 44, "Calibrate", channel=80, address=80)],
        "__spDisplayCalibrationTest": [menus.key(1, "touchTest", 0, 0, 176, 44, "Touch test",
                                                 flip="__calibrateTest")],
    }


if __name__ == "__main__":
    buttons = contents()
    for name, page_id, _, _, width, height in SUBPAGES:
        with open(os.path.join(HERE, name + ".xml"), "w", encoding="utf-8") as out:
            out.write(subpage(name, page_id, width, height, buttons[name]))
