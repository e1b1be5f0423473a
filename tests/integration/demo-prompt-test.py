#!/usr/bin/env python3
"""tools/demo on a terminal (a pseudo-terminal this test holds), as a person
uses it: with half a command typed at the "master> " prompt, a touch through
the web-control server prints the panel's push on a line of its own above
the prompt, the prompt comes back with the typed text, and the command,
finished, runs as typed.

  demo-prompt-test.py BUILD-DIR     (the program of BUILD-DIR, no build)
  demo-prompt-test.py --build       (tools/demo as it is: installs, builds)
"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCALE = float(os.environ.get("ZEV_TEST_TIME_SCALE", "1"))
# The fan button: 536,96 240x110 on the power-up page, port 1 channel 2.
FAN = (656, 150)


class Terminal:
    def __init__(self, argv, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(argv[0], argv, env)
        self.seen = b""

    def wait_for(self, pattern, seconds):
        """The match of pattern in what the terminal has shown, read until it
        appears; None at the deadline or when the demo has ended."""
        end = time.monotonic() + seconds * SCALE
        regex = re.compile(pattern)
        while True:
            found = regex.search(self.seen)
            if found:
                return found
            left = end - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    return regex.search(self.seen)
                self.seen += chunk

    def type(self, text):
        os.write(self.fd, text.encode())

    def end(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failures = []
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, ZEV_DEMO_ROOT=os.path.join(work, "root"),
                   GST_REGISTRY=os.path.join(work, "gst-registry.bin"), TERM="xterm")
        if argv[1] == "--build":
            env.pop("ZEV_BUILD_DIR", None)
        else:
            env["ZEV_BUILD_DIR"] = os.path.abspath(argv[1])
        term = Terminal([os.path.join(TOP, "tools", "demo")], env)
        try:
            if not term.wait_for(rb"master> ", 600 if argv[1] == "--build" else 60):
                failures.append("no prompt")
            else:
                term.type("online 60\r")
                web = term.wait_for(rb"web control listens on 127\.0\.0\.1:(\d+)", 90)
                online = term.wait_for(rb"phase +online\r\n", 90)
                if not web or not online:
                    failures.append("the panel did not come online with its web-control server")
                else:
                    term.wait_for(rb"master> $", 30)
                    term.type("sta")
                    term.wait_for(rb"master> sta$", 30)
                    touch = subprocess.run([sys.executable, os.path.join(TOP, "tests", "peers", "rfb", "rfb_touch.py"),
                                            "127.0.0.1", web.group(1).decode(), str(FAN[0]), str(FAN[1])],
                                           capture_output=True, text=True, timeout=60)
                    if touch.returncode != 0:
                        failures.append("the touch failed: " + touch.stderr.strip())
                    # The line is cleared, the event printed, the prompt and
                    # the typed text drawn again.
                    elif not term.wait_for(rb"\r\x1b\[Kpanel: push port 1 channel 2 on\r\nmaster> sta", 60):
                        failures.append("the push was not printed above the prompt and the typed text")
                    # The web-control session's end comes as a string too:
                    # the rest is typed once no more lines are due.
                    term.wait_for(rb"P7WebControl 127\.0\.0\.1 End\r\nmaster> sta", 30)
                    term.type("te\r")
                    if not term.wait_for(rb"master> state\r\n(.*\r\n)*  registrations +1\r\n", 30):
                        failures.append("the finished command did not run as typed")
            term.type("quit\r")
            if not term.wait_for(rb"the program and the master simulator have ended", 60):
                failures.append("the demo did not end with quit")
        finally:
            term.end()
    if failures:
        print("FAIL: " + "; ".join(failures))
        print("--- the terminal showed:")
        print(term.seen.decode(errors="replace"))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
