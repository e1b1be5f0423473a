#!/usr/bin/env python3
"""Feeds the master simulator's line server (tests/peers/master) one message
from the panel per case, with its event lines on, and checks the line the
demo's terminal prints for it; and that master-last without a name answers
with the last message of any kind.

  MasterEventsTest.py VORP-MASTER CASE
"""
import os
import subprocess
import sys

from case_report import report

sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[1])))
import vorp_codec as codec  # noqa: E402

HEADER = {"flags": 0, "dst_system": 1, "dst_device": 0, "dst_port": 1, "src_system": 1, "src_device": 10001,
          "src_port": 1, "hop": 16, "id": 7}
WHERE = {"device": 10001, "port": 1, "system": 1}

# name, fields, the event line (None: the message prints none).
CASES = {
    "Push": ("InputChannelON_DM", {"channel": 2}, "push port 1 channel 2 on"),
    "Release": ("InputChannelOFF_DM", {"channel": 2}, "push port 1 channel 2 off"),
    "Feedback": ("OutputChannelON_DM", {"channel": 9}, "feedback port 1 channel 9 on"),
    "Level": ("LevelValue_DM", {"level": 3, "value_type": 0x20, "value": 512}, "level port 1 level 3 value 512"),
    "String": ("String_DM", {"text_type": 1, "text": b"Hall on"}, "string port 1: Hall on"),
    # A terminal's escapes and controls are shown, not acted on.
    "StringWithEscapes": ("String_DM", {"text_type": 1, "text": b"\x1b[2J\x07\\ok\r"},
                          "string port 1: \\x1b[2J\\x07\\\\ok\\x0d"),
    "WideString": ("String_DM", {"text_type": 2, "text": "K\u00fcche \u2713".encode("utf-16-be")},
                   "string port 1: K\u00fcche \u2713"),
    "Command": ("Command_DM", {"text_type": 1, "text": b"ONLINE"}, "command port 1: ONLINE"),
    "CustomEvent": ("Custom_DM", {"event_address": 50, "event_type": 12, "event_flag": 0, "value1": 1,
                                  "value2": -2, "value3": 3, "text_type": 1, "text": b"Living|Study",
                                  "data": b"\x01\x02"},
                    "custom event port 1 address 50 type 12 flag 0 values 1 -2 3 text: Living|Study data: 0102"),
    "Housekeeping": ("PortCount_DM", {"device": 10001, "system": 1, "count": 3}, None),
}


def frame(name, fields):
    message = dict(HEADER, **WHERE)
    message.update(fields)
    return codec.make_frame(2, codec.encode_message(name, message)).hex()


def main():
    simulator, case = sys.argv[1], sys.argv[2]
    name, fields, wanted = CASES[case]
    requests = ["master-last", "master-events", "master-feed frame=" + frame(name, fields), "master-last", "quit"]
    run = subprocess.run([sys.executable, simulator, "--serve"], input="\n".join(requests) + "\n",
                         capture_output=True, text=True, timeout=60)
    lines = run.stdout.splitlines()
    failures = []
    if not lines or lines[0] != "error CodecError: nothing received yet":
        failures.append(f"master-last before any message: {lines[:1]}")
    events = [line[len("event "):] for line in lines if line.startswith("event ")]
    if events != ([wanted] if wanted else []):
        failures.append(f"event lines {events}, wanted {[wanted] if wanted else []}")
    last = [line for line in lines if line.startswith("ok ") and " cmd_name=" in line]
    if len(last) != 1 or not last[0].endswith(" cmd_name=" + name):
        failures.append(f"master-last without a name: {last}")
    return report(case, failures, run.stdout + run.stderr)


if __name__ == "__main__":
    sys.exit(main())
