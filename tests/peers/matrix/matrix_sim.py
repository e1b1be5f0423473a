#!/usr/bin/python3
"""A simulated sensor microcontroller on a pseudo-terminal, as the panel's
serial link meets it.

socat makes a linked pair of pseudo-terminals: one end is linked into the
system root where the panel opens its line (--link), the simulator holds the
other through pyserial at 115200 baud. Frames follow the wire format:

  short:    'U' type p1 p2 p3 p4 p5 sum(type..p5)
  extended: 'Z' lenHi lenLo payload sum(payload)

Control on stdin, one command a line; events on stdout, one a line:
  short T P1 P2 P3 P4 P5   send a short frame (type a letter or 0xNN, decimal
                           or 0x parameters)
  ext HEX                  send an extended frame with this payload
  raw HEX                  write bytes as they are (broken frames)
  mute N                   leave the next N queries unanswered
  version MAJ MIN ID BUILD what 'i' answers
  nvbad                    the next NV RAM read answers status 255
  family psoc|hcs12        the flash family of the store mode (block header)
  failblocks N             answer the next N blocks with a wrong byte
  ident none|HEX           answer IDENT with nothing or with these bytes
  hangup                   close the line when the STORE command comes
  quiet                    stop printing received frames and blocks (long runs)
  quit
Printed: "ready", "rx short HEX" / "rx ext HEX" for every frame the panel
sends, "ok" after each command, "bad checksum" for a broken frame received.

Store mode: after 'S' it answers 'A', then takes raw bytes: 0xEA (IDENT)
is answered 0xEB, a block (0xE3, [page,] address, length, sum, data) 0xE7
and 0xE4, 0xED (leave) 0xE4; it prints "block ADDR LEN" for every block
written and "store exit blocks=N bytes=M" when it leaves.

Answered on its own: 'i' (version), 'U'/'u' (video decoder registers),
extended 2 (NV RAM read, answered 0x82), 5 (NV RAM write, answered 0x85),
4 (block read, answered 0x84).
"""
import argparse
import os
import signal
import subprocess
import sys
import threading
import time

import serial


def checksum(data):
    return sum(data) & 0xFF


def short_frame(payload):
    payload = bytes(payload[:6]).ljust(6, b"\0")
    return b"U" + payload + bytes([checksum(payload)])


def ext_frame(payload):
    payload = bytes(payload)
    return b"Z" + bytes([len(payload) >> 8, len(payload) & 0xFF]) + payload + bytes([checksum(payload)])


def number(text):
    if len(text) == 1 and not text.isdigit():
        return ord(text)
    return int(text, 0)


class Microcontroller:
    def __init__(self, line, link=None):
        self.line = line
        self.link = link  # the process joining the two pseudo-terminals
        self.lock = threading.Lock()
        self.out_lock = threading.Lock()
        self.mute = 0
        self.version = (2, 7, 5, 33)  # major, minor, id, build
        self.nv = {}
        self.nv_bad = False
        self.registers = {}
        self.family = "psoc"
        self.fail_blocks = 0
        self.store = False
        self.quiet = False
        self.ident = b"\xeb"
        self.hangup_on_store = False
        self.blocks = 0
        self.stored = 0

    def say(self, text):
        with self.out_lock:
            sys.stdout.write(text + "\n")
            sys.stdout.flush()

    def report(self, text):
        if not self.quiet:
            self.say(text)

    def write(self, data):
        with self.lock:
            self.line.write(data)
            self.line.flush()

    def muted(self):
        if self.mute > 0:
            self.mute -= 1
            return True
        return False

    def on_short(self, p):
        self.report("rx short " + p.hex())
        t = chr(p[0])
        if t == "i" and not self.muted():
            major, minor, hw, build = self.version
            self.write(short_frame([ord("i"), major, minor, hw, build, 0]))
        elif t == "U" and not self.muted():
            self.registers[p[1]] = p[2]
            self.write(short_frame([ord("U"), p[1], p[2], 0, 0, 0]))
        elif t == "S" and self.hangup_on_store:
            # The line goes dead where the store mode's acknowledgement was
            # due: the panel's end of the pseudo-terminal hangs up.
            self.report("hung up")
            if self.link:
                self.link.terminate()
        elif t == "S":
            self.store = True
            self.blocks = self.stored = 0
            self.write(short_frame([ord("A"), 0, 0, 0, 0, 0]))
        elif t == "u" and not self.muted():
            self.write(short_frame([ord("u"), p[1], self.registers.get(p[1], 0), 0, 0, 0]))

    def on_ext(self, p):
        self.report("rx ext " + p.hex())
        if not p:
            return
        cmd = p[0]
        if cmd == 2 and len(p) >= 5 and not self.muted():
            length, bank, offset = p[1], p[3], p[4]
            if self.nv_bad:
                self.nv_bad = False
                self.write(ext_frame([0x82, length, 255, bank, offset]))
                return
            data = bytes(self.nv.get((bank, offset + i), 0) for i in range(length))
            self.write(ext_frame(bytes([0x82, length, 0, bank, offset]) + data))
        elif cmd == 5 and len(p) >= 5:
            length, bank, offset = p[1], p[3], p[4]
            data = p[5:5 + length]
            for i, b in enumerate(data):
                self.nv[(bank, offset + i)] = b
            self.write(ext_frame([0x85, len(data), 0]))
        elif cmd == 4 and len(p) >= 3 and not self.muted():
            self.write(ext_frame(bytes([0x84, p[1], p[2]]) + bytes(range(16))))

    def reader(self):
        buf = bytearray()
        while True:
            try:
                chunk = self.line.read(self.line.in_waiting or 1)
            except (serial.SerialException, OSError):
                return
            if not chunk:
                continue
            buf += chunk
            while buf and self.store:
                used = self.store_bytes(buf)
                if used == 0:
                    break
                del buf[:used]
            while buf and not self.store:
                if buf[0] == ord("U"):
                    if len(buf) < 8:
                        break
                    frame, buf = bytes(buf[:8]), buf[8:]
                    if checksum(frame[1:7]) != frame[7]:
                        self.say("bad checksum")
                    else:
                        self.on_short(frame[1:7])
                elif buf[0] == ord("Z"):
                    if len(buf) < 3:
                        break
                    n = buf[1] << 8 | buf[2]
                    if len(buf) < n + 4:
                        break
                    frame, buf = bytes(buf[:n + 4]), buf[n + 4:]
                    if checksum(frame[3:3 + n]) != frame[3 + n]:
                        self.say("bad checksum")
                    else:
                        self.on_ext(frame[3:3 + n])
                else:
                    del buf[0]

    def store_bytes(self, buf):
        """Takes one store-mode unit from buf; the bytes used, 0 when more must come."""
        code = buf[0]
        if code == 0xEA:
            if self.ident:
                self.write(self.ident)
            return 1
        if code == 0xED:
            self.store = False
            self.write(b"\xe4")
            self.report("store exit blocks=%d bytes=%d" % (self.blocks, self.stored))
            return 1
        if code != 0xE3:
            return 1
        head = 6 if self.family == "hcs12" else 5
        if len(buf) < head:
            return 0
        address = buf[head - 4] << 8 | buf[head - 3]
        length, total = buf[head - 2], buf[head - 1]
        if len(buf) < head + length:
            return 0
        data = bytes(buf[head:head + length])
        if self.fail_blocks > 0:
            self.fail_blocks -= 1
            self.write(b"\xe5")
        elif checksum(data) != total:
            self.write(b"\xe5")
        else:
            self.blocks += 1
            self.stored += length
            self.write(b"\xe7\xe4")
            self.report("block %04x %d" % (address, length))
        return head + length

    def command(self, words):
        verb = words[0]
        if verb == "short":
            self.write(short_frame([number(w) & 0xFF for w in words[1:]]))
        elif verb == "ext":
            self.write(ext_frame(bytes.fromhex(words[1] if len(words) > 1 else "")))
        elif verb == "raw":
            self.write(bytes.fromhex(words[1]))
        elif verb == "mute":
            self.mute = int(words[1])
        elif verb == "version":
            self.version = tuple(int(w, 0) for w in words[1:5])
        elif verb == "nvbad":
            self.nv_bad = True
        elif verb == "ident":
            self.ident = b"" if words[1] == "none" else bytes.fromhex(words[1])
        elif verb == "quiet":
            self.quiet = True
        elif verb == "family":
            self.family = words[1]
        elif verb == "hangup":
            self.hangup_on_store = True
        elif verb == "failblocks":
            self.fail_blocks = int(words[1])
        else:
            return False
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the system root")
    parser.add_argument("--link", default="/dev/ttymxc1", help="the panel's line under the root")
    args = parser.parse_args()
    panel = args.root + args.link
    own = panel + ".sim"
    os.makedirs(os.path.dirname(panel), exist_ok=True)
    for path in (panel, own):
        if os.path.lexists(path):
            os.unlink(path)
    socat = subprocess.Popen(
        ["socat", "pty,raw,echo=0,link=" + panel, "pty,raw,echo=0,link=" + own],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def finish(*_):
        socat.terminate()
        for path in (panel, own):
            if os.path.lexists(path):
                os.unlink(path)
        os._exit(0)

    signal.signal(signal.SIGTERM, finish)
    deadline = time.monotonic() + 10
    while not (os.path.exists(panel) and os.path.exists(own)):
        if time.monotonic() > deadline or socat.poll() is not None:
            sys.stderr.write("matrix_sim: socat made no pseudo-terminals\n")
            finish()
        time.sleep(0.02)
    line = serial.Serial(own, 115200, timeout=None)
    mcu = Microcontroller(line, socat)
    threading.Thread(target=mcu.reader, daemon=True).start()
    mcu.say("ready")
    for text in sys.stdin:
        words = text.split()
        if not words:
            continue
        if words[0] == "quit":
            break
        try:
            mcu.say("ok" if mcu.command(words) else "unknown command")
        except (ValueError, IndexError) as error:
            mcu.say("error " + str(error))
    finish()


if __name__ == "__main__":
    main()
