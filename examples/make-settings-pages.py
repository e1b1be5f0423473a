#!/usr/bin/env python3
"""Writes the settings pages of the setup pages for 800x480
(user/__system/pages/res800x480/), each reached from a key of "__protected"
and left with "Done" (back there); every button is on port 0:
- "__setupPasswords": Passwords 1 to 5 (channels 31..35), Password 5 on or
  off (36, lit while it is set), the protected pages it guards (77, 1210,
  1211), "Back" to "__protected" and "Done" (1071) out of the setup pages.
- "__setupSip": SIP on or off (416), the proxy, port, STUN address, local
  domain, user name and password (texts and entries on 418..423), Save (424),
  Cancel (425), the SIP support mark (427) and Done (428, enabled while no
  edit is pending).
- "__setupWebControl": web control on or off (330), password, port, name,
  network type and the most viewers (texts 261, 262, 265, 266, 264, entered
  or stepped through 331, 332, 334, 335, 338), the viewers connected (263,
  lit on 333), the time-out (267, stepped by 337 and 336) and Refresh (339).
- "__setupUserAccess": codes asked on or off (352), five rows of users with
  their names (texts 380..384, renamed through 340..344) and codes (texts
  385..389, entered through 345..349), scrolled by 350 and 351, the reports
  to the master on or off (353), the table-dock latch (448, its state shown
  from level 448) and the release
  from the cradle (27); its Done (71) saves the list.
Run it after a change here, then make-sizes.py for the other screens, and
commit what they write."""

import importlib.util
import os

# The page frame, the title and the buttons are those of the Bluetooth pages.
_spec = importlib.util.spec_from_file_location(
    "bluetooth_pages", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-bluetooth-pages.py"))
_bluetooth = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_bluetooth)
title = _bluetooth.title
button = _bluetooth.button
write = _bluetooth.write


def label(bi, lt, tp, wt, te):
    return button(bi, f"label{bi}", lt, tp, wt, 40, te, feedback="none", font=1, jt=4, fills=("2", "2"))


def field(bi, lt, tp, wt, address, channel):
    """A value the page manager fills in; pressing it opens its entry."""
    return button(bi, f"field{address}", lt, tp, wt, 40, address=address, channel=channel, font=1, jt=4,
                  fills=("3", "6"), text_colour="Black")


def switch(bi, name, lt, tp, wt, channel, address=None):
    return button(bi, name, lt, tp, wt, 44, "Off", channel=channel, address=address, feedback="channel",
                  fills=("5", "6"), text_colour="Black", te_on="On")


def done(bi, address=None, channel=None):
    return button(bi, "done", 600, 412, 176, 48, "Done", address=address, channel=channel, flip="__protected")


def latch_state(bi, lt, tp, wt, ht):
    """The table-dock latch as level 448 reports it: off, on, or held while
    the user codes are asked (2)."""
    states = "".join(f'      <sr number="{n}"><bs>Frame</bs><cb>4</cb><cf>{fill}</cf><ct>{colour}</ct><fi>1</fi>'
                     f'<jt>5</jt><te>{te}</te></sr>\n'
                     for n, (fill, colour, te) in enumerate((("3", "White", "Off"), ("6", "Black", "On"),
                                                             ("2", "Grey6", "Held")), 1))
    return f'''    <button type="multiBargraph">
      <bi>{bi}</bi>
      <na>tableLatchState</na>
      <lt>{lt}</lt>
      <tp>{tp}</tp>
      <wt>{wt}</wt>
      <ht>{ht}</ht>
      <lp>0</lp>
      <lv>448</lv>
      <rl>0</rl>
      <rh>2</rh>
      <dr>horizontal</dr>
      <lf>display</lf>
{states}    </button>
'''


ROW = 48

passwords = [title(1, "Passwords")]
for i in range(5):
    passwords.append(button(10 + i, f"password{i + 1}", 24, 84 + i * ROW, 360, 40,
                            "Password 5 (protected)" if i == 4 else f"Password {i + 1}", channel=31 + i, font=1))
passwords += [label(20, 408, 276, 200, "Password 5 set"),
              switch(21, "password5Set", 616, 274, 160, 36),
              button(30, "protectedPage", 408, 84, 368, 40, "Protected page", channel=77, font=1),
              button(31, "networkPage", 408, 132, 368, 40, "Network connections", channel=1210, font=1),
              button(32, "configurationPage", 408, 180, 368, 40, "Configuration", channel=1211, font=1),
              # Back to the protected setup, or Done to leave the setup
              # pages, as on the other pages of keys.
              button(41, "back", 408, 412, 176, 48, "Back", flip="__protected"),
              button(40, "done", 600, 412, 176, 48, "Done", channel=1071, fills=("6", "DarkOrange"),
                     text_colour="Black")]

SIP_FIELDS = (("Proxy address", 418), ("Port", 419), ("STUN address", 420), ("Local domain", 421),
              ("User name", 422), ("Password", 423))
sip = [title(1, "SIP"), switch(2, "enable", 600, 22, 176, 416)]
for i, (te, address) in enumerate(SIP_FIELDS):
    sip += [label(10 + i, 24, 84 + i * ROW, 200, te), field(20 + i, 232, 84 + i * ROW, 544, address, address)]
sip += [button(30, "supported", 24, 412, 176, 48, "SIP", address=427, feedback="none", font=1, fills=("2", "2")),
        button(31, "save", 216, 412, 176, 48, "Save", address=424, channel=424),
        button(32, "cancel", 408, 412, 176, 48, "Cancel", address=425, channel=425),
        done(33, address=428)]

WEB_FIELDS = (("Password", 261, 331), ("Port", 262, 332), ("Name", 265, 334), ("Network", 266, 335),
              ("Most viewers", 264, 338))
web = [title(1, "Web control"), switch(2, "enable", 600, 22, 176, 330)]
for i, (te, address, channel) in enumerate(WEB_FIELDS):
    web += [label(10 + i, 24, 84 + i * ROW, 200, te), field(20 + i, 232, 84 + i * ROW, 544, address, channel)]
web += [label(30, 24, 324, 200, "Time-out"),
        button(31, "timeoutDown", 232, 324, 60, 40, "-", channel=337, font=3),
        button(32, "timeout", 300, 324, 200, 40, address=267, feedback="none", font=1, jt=4, fills=("3", "3")),
        button(33, "timeoutUp", 508, 324, 60, 40, "+", channel=336, font=3),
        label(34, 24, 372, 200, "Viewers"),
        button(35, "viewers", 232, 372, 200, 40, address=263, channel=333, feedback="channel", font=1, jt=4,
               fills=("3", "6"), text_colour="Black"),
        button(36, "refresh", 408, 412, 176, 48, "Refresh", channel=339),
        done(37)]


users = [title(1, "User access"), switch(2, "enable", 600, 22, 176, 352)]
for i in range(5):
    users += [field(10 + i, 24, 84 + i * ROW, 400, 380 + i, 340 + i),
              field(20 + i, 432, 84 + i * ROW, 260, 385 + i, 345 + i)]
users += [button(30, "up", 708, 84, 68, 112, "^", channel=350, feedback="channel", font=3),
          button(31, "down", 708, 204, 68, 112, "v", channel=351, feedback="channel", font=3),
          label(32, 24, 342, 120, "Report"),
          switch(33, "report", 152, 340, 120, 353),
          button(34, "tableLatch", 296, 340, 140, 44, "Table latch", channel=448, font=1),
          latch_state(37, 444, 340, 72, 44),
          button(35, "undock", 540, 340, 236, 44, "Undock", channel=27, feedback="channel", font=1),
          done(36, channel=71)]


write("__setupPasswords", passwords)
write("__setupSip", sip)
write("__setupWebControl", web)
write("__setupUserAccess", users)
