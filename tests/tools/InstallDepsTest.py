#!/usr/bin/env python3
"""Runs tools/install-deps with stand-ins for dpkg-query and apt-get on its
PATH, which record what they are asked, and checks what it installs:

  InstallDepsTest.py INSTALL-DEPS CASE

The program's list alone for the demo, every list for the tests, nothing
when all is there, and never a removal: apt-get is always told not to
remove, and its refusal is reported as a failure.
"""
import glob
import os
import subprocess
import sys
import tempfile

from case_report import report

# dpkg-query reports every package in INSTALLED as installed, apt-get logs
# its arguments and fails with apt's own message when told to.
DPKG_QUERY = """#!/bin/sh
for p in $INSTALLED; do [ "$p" = "$3" ] && { printf 'install ok installed'; exit 0; }; done
exit 1
"""
APT_GET = """#!/bin/sh
echo "$*" >>"$APT_LOG"
case " $* " in *" install "*)
  [ -z "$APT_REFUSES" ] || { echo "E: Packages need to be removed but remove is disabled." >&2; exit 100; } ;;
esac
exit 0
"""
ID = "#!/bin/sh\necho 0\n"

CASES = {
    # The demo's list: what the program and the demo need, nothing a test uses.
    "ProgramListAlone": {"args": ["--program"], "lists": ["program.txt"], "status": 0},
    # tools/test: every list.
    "EveryList": {"args": [], "lists": ["*.txt"], "status": 0},
    # All there: apt-get is not run.
    "NothingMissing": {"args": ["--program"], "lists": ["program.txt"], "installed": True, "status": 0},
    # A package that would take another one's place: apt-get refuses, and
    # so does install-deps.
    "RemovalRefused": {"args": ["--program"], "lists": ["program.txt"], "refuses": True, "status": 1},
}


def packages(paths):
    out = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                out.update(line.split("#", 1)[0].split())
    return out


def main():
    script, name = sys.argv[1], sys.argv[2]
    case = CASES[name]
    deps = os.path.join(os.path.dirname(script), "deps")
    wanted = packages(p for pattern in case["lists"] for p in glob.glob(os.path.join(deps, pattern)))
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for tool, text in (("dpkg-query", DPKG_QUERY), ("apt-get", APT_GET), ("id", ID)):
            with open(os.path.join(work, tool), "w") as f:
                f.write(text)
            os.chmod(os.path.join(work, tool), 0o755)
        log = os.path.join(work, "apt.log")
        env = dict(os.environ, PATH=work + ":" + os.environ["PATH"], APT_LOG=log,
                   INSTALLED=" ".join(sorted(wanted)) if case.get("installed") else "",
                   APT_REFUSES="1" if case.get("refuses") else "")
        run = subprocess.run([script] + case["args"], env=env, capture_output=True, text=True, timeout=60)
        calls = open(log).read().splitlines() if os.path.exists(log) else []
    installs = [c.split() for c in calls if " install " in f" {c} "]
    if run.returncode != case["status"]:
        failures.append(f"exit status {run.returncode}, wanted {case['status']}")
    if case.get("installed"):
        if calls:
            failures.append(f"apt-get was run: {calls}")
    elif len(installs) != 1:
        failures.append(f"{len(installs)} installs, wanted one: {calls}")
    else:
        words = installs[0]
        if "--no-remove" not in words:
            failures.append("apt-get install may remove packages (no --no-remove)")
        asked = {w for w in words[words.index("install") + 1:] if not w.startswith("-")}
        if asked != wanted:
            failures.append(f"asked for {sorted(asked - wanted)} beyond the lists, left out {sorted(wanted - asked)}")
    if case.get("refuses") and "nothing was removed" not in run.stderr:
        failures.append(f"the refusal was not reported: {run.stderr.strip()!r}")
    return report(name, failures, run.stdout + run.stderr)


if __name__ == "__main__":
    sys.exit(main())
