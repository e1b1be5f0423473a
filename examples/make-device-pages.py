#!/usr/bin/env python3
"""Writes the reader pages of the setup pages for 800x480
(user/__system/pages/res800x480/): "__setupSmartCard", the smart-card readers
on and off (channel 1275, lit while on) with the reader (address 1279) and
the card (1276) present now; "__setupStreamingVideo", the video window
(address 990) with the URL it plays below (address 991, whose press opens
the keyboard for a new one) and the stream's stop (992); "__setupNfc", the NFC reader on and off
(channel 1145) with the last tag it read (address 1145). Each is reached from "__protected" and goes back there. Every button is on port 0. The buttons are drawn
as the Bluetooth pages draw theirs. Run it after a change here, then
make-sizes.py for the other screens, and commit what they write."""

import importlib.util
import os

_spec = importlib.util.spec_from_file_location(
    "bluetooth_pages", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-bluetooth-pages.py"))
bt = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(bt)


def label(bi, name, tp, te):
    return bt.button(bi, name, 24, tp, 200, 44, te, feedback="none", font=3, jt=4, fills=("2", "2"))


def field(bi, name, tp, address):
    return bt.button(bi, name, 232, tp, 544, 44, address=address, feedback="none", font=1, jt=4, fills=("3", "3"))


smart_card = [bt.title(1, "Smart card"),
              label(2, "readersLabel", 100, "Readers"),
              bt.button(3, "enable", 232, 100, 176, 44, "Off", channel=1275, address=1275, feedback="channel",
                        fills=("5", "6"), text_colour="Black", te_on="On"),
              label(4, "readerLabel", 170, "Reader"),
              field(5, "reader", 170, 1279),
              label(6, "cardLabel", 240, "Card"),
              field(7, "card", 240, 1276),
              bt.button(8, "back", 600, 380, 176, 44, "Back", flip="__protected")]


def video_window(bi, lt, tp, wt, ht, address):
    return f'''    <button type="digitalVideo">
      <bi>{bi}</bi>
      <na>window</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
      <ap>0</ap>
      <ad>{address}</ad>
      <sr number="1">
        <cf>0</cf>
      </sr>
    </button>
'''


streaming_video = [bt.title(1, "Streaming video"),
                   video_window(2, 240, 84, 320, 240, 990),
                   bt.button(3, "url", 24, 336, 752, 36, channel=991, address=991, font=1, jt=4,
                             fills=("3", "6"), text_colour="Black"),
                   bt.button(4, "stop", 24, 412, 176, 44, "Stop", channel=992),
                   bt.button(5, "back", 600, 412, 176, 44, "Back", flip="__protected")]

nfc = [bt.title(1, "NFC"),
       label(2, "readerLabel", 100, "Reader"),
       bt.button(3, "enable", 232, 100, 176, 44, "Off", channel=1145, feedback="channel", fills=("5", "6"),
                 text_colour="Black", te_on="On"),
       label(4, "tagLabel", 170, "Last tag"),
       field(5, "tag", 170, 1145),
       bt.button(6, "back", 600, 380, 176, 44, "Back", flip="__protected")]

bt.write("__setupSmartCard", smart_card)
bt.write("__setupStreamingVideo", streaming_video)
bt.write("__setupNfc", nfc)
