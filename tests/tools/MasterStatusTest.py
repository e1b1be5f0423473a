#!/usr/bin/env python3
"""Feeds the master simulator's line server (tests/peers/master) a panel's
master-status request and checks its answers: the acknowledgement, then
MasterStatus_MD to the panel's device on port 1; told to keep silent, the
acknowledgement alone.

  MasterStatusTest.py VORP-MASTER CASE
"""
import os
import subprocess
import sys

from case_report import report

sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[1])))
import vorp_codec as codec  # noqa: E402

# A request as the panel sends it: acknowledgement asked for.
REQUEST = {"flags": 0x0010, "dst_system": 1, "dst_device": 0, "dst_port": 1, "src_system": 1, "src_device": 10001,
           "src_port": 1, "hop": 16, "id": 7, "system": 1}

# case: the requests before the feed, the names of the answers wanted.
CASES = {
    "Answered": ([], ["Acknowledge", "MasterStatus_MD"]),
    "Silent": (["master-status on=0"], ["Acknowledge"]),
    "AnsweredAgain": (["master-status on=0", "master-status on=1"], ["Acknowledge", "MasterStatus_MD"]),
}


def main():
    simulator, case = sys.argv[1], sys.argv[2]
    before, wanted = CASES[case]
    request = codec.make_frame(2, codec.encode_message("MasterStatusRequest_DM", REQUEST)).hex()
    run = subprocess.run([sys.executable, simulator, "--serve"],
                         input="\n".join(before + ["master-feed frame=" + request, "quit"]) + "\n",
                         capture_output=True, text=True, timeout=60)
    failures = []
    fed = [line for line in run.stdout.splitlines() if " replies=" in line]
    answers = []
    if len(fed) != 1:
        failures.append(f"master-feed answered {fed}")
    else:
        replies = fed[0].split(" replies=")[1].split()[0]
        answers = [codec.decode_frame(bytes.fromhex(r), "md") for r in replies.split(",") if r != "-"]
    names = [a.get("name", a.get("cmd")) for a in answers]
    if names != wanted:
        failures.append(f"answers {names}, wanted {wanted}")
    for answer in answers:
        if answer.get("dst_device") != 10001:
            failures.append(f"{answer.get('name')} to device {answer.get('dst_device')}")
        if answer.get("name") == "MasterStatus_MD" and answer.get("port") != 1:
            failures.append(f"MasterStatus_MD on port {answer.get('port')}")
    return report(case, failures, run.stdout + run.stderr)


if __name__ == "__main__":
    sys.exit(main())
