#!/usr/bin/env python3
"""Lays out a system root with tools/demo-root for each case and checks that
it holds what it takes from the machine as copies: no link in the root leads
out of it, so nothing written into the root (a project's fonts copied in)
reaches the machine's files.

  DemoRootTest.py DEMO-ROOT CASE
"""
import os
import subprocess
import sys
import tempfile

from case_report import report

CASES = {
    # The default screen, whose project is the examples' own.
    "DefaultScreen": {"size": "800x480"},
    # A screen with a project laid out for it, which takes more fonts.
    "OtherScreen": {"size": "1024x600"},
    # Laid out over a root that an older layout linked to the machine's
    # fonts: the links go, and the file they led to is left as it was.
    "OverLinks": {"size": "1024x600", "old_links": ["opt/qel/user/__system/graphics/fonts/DejaVuSans.ttf",
                                                    "opt/qel/user/QELPanel/fonts/DejaVuSerif-Bold.ttf"]},
}
# What the root takes from the machine.
COPIED = ["opt/qel/user/__system/graphics/fonts/DejaVuSans.ttf", "opt/qel/user/QELPanel/fonts/DejaVuSerif-Bold.ttf"]


def links_out(root):
    """Every link under root whose target resolves outside it."""
    out = []
    for top, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(top, name)
            if os.path.islink(path):
                target = os.path.realpath(path)
                if os.path.commonpath([root, target]) != root:
                    out.append(f"{os.path.relpath(path, root)} -> {os.readlink(path)}")
    return out


def main():
    script, name = sys.argv[1], sys.argv[2]
    case = CASES[name]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        root = os.path.realpath(os.path.join(work, "root"))
        # Stands in for a machine file that an old layout linked to.
        machine = os.path.join(work, "machine-font.ttf")
        with open(machine, "wb") as f:
            f.write(b"the machine's font")
        for rel in case.get("old_links", []):
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            os.symlink(machine, os.path.join(root, rel))
        env = dict(os.environ, P7_FB_SIZE=case["size"])
        run = subprocess.run([script, root], env=env, capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            failures.append(f"demo-root ended with {run.returncode}: {run.stderr.strip()}")
        failures += [f"a link out of the root: {link}" for link in links_out(root)]
        for rel in COPIED:
            path = os.path.join(root, rel)
            if os.path.islink(path) or not os.path.isfile(path) or os.path.getsize(path) < 1000:
                failures.append(f"{rel} is not a copy of the machine's font")
        with open(machine, "rb") as f:
            if f.read() != b"the machine's font":
                failures.append("the file an old link led to was written")
    return report(name, failures)


if __name__ == "__main__":
    sys.exit(main())
