#!/usr/bin/env python3
"""A simulated ZigBee radio module with its mesh gateway, on a pseudo-terminal.

The panel's side of the pty is the module's serial line. Every frame the
panel writes (A6 02 00, command, length n < 256, n data bytes, the two's
complement of the 8-bit sum of command, length and data) is acknowledged at
once with a serial acknowledgement (status F0, the frame's message id) and
then answered as the module does:

  - Get Info (0x50) of the module (address FFFD): type 0x80 device
    information, 0x00 status (bit 0 joined), 0x01 networking (PAN id,
    channel), 0x81 ZigBee information, 0x82 a network survey (the first
    network in the answer, the others pushed, then the end mark); of the
    gateway (address 0): type 0x00 the gateway's status word;
  - Get Diag Info (structure 0x83) of the parent or the module: link quality
    and signal (the module's own: 180 and 0xBC);
  - Get GW Info (object 0): 0x81 the gateway's EUI-64 and ids;
  - Set Info type 1 (the network settings) and type 0 (battery) succeed;
    the join command (Send Command 2) succeeds and the module then pushes its
    joined status;
  - Incap segments (0x52) are acknowledged one by one (status 0, the segment
    byte) and reassembled; a whole message goes to the gateway.

The gateway plays the mesh's far end: a short message (protocol 5) or a
concatenation of them becomes Vorp messages for the master, with the
addresses and data fields that the mesh leaves out filled in from the
gateway's system number; the proxy request 0x0294 is answered with 0x0214.
The parts of a concatenation share its first message's flags, so towards the
master the gateway asks for an acknowledgement of every message that is
neither broadcast nor marked no-acknowledgement, and passes them all on.
With a master link (gateway-connect) the Vorp frames go to the master over
TCP and the master's frames come back to the panel as short messages (or as
Vorp frames where there is no short form), in Incap segments.

Line server (--serve), as vorp_codec.py's, with these ops:

  radio-open link=PATH              -> ok pty=PATH   (a symbolic link to the
                                       pty's panel side at PATH)
  radio-config [gateway_status=N] [system=N] [networks=HEXxN,...]
               [parent=N] [lqi=N] [lqi_next=N] [signal=N] [master_ip=TEXT]
               [gateway_ip=A.B.C.D] [firmware=TEXT] [join=0|1]
                                    -> ok
                                    (lqi_next: the parent's link quality
                                     from its second answer on)
  radio-drop count=N                -> ok   (the next N frames of the panel
                                       are lost: neither acknowledged nor
                                       answered; -1 for all from now on.
                                       A frame seen again, a resend after
                                       a late acknowledgement, is
                                       acknowledged but answered once)
  radio-send-incap frame=HEX        -> ok   (to the panel in Incap segments)
  radio-push struct=N field=N [src=N] values=HEX
                                    -> ok   (a data push, status FF)
  radio-state                       -> ok frames=N lost=N repeats=N joined=0|1
                                       settings=HEX incap_rx=N last_incap=HEX
                                       last_segments=N incap_acks=N
                                       segments=N gw_rx=N
                                       gw_log=NAME,...
  radio-wait [timeout=MS] key=value ...
                                    -> ok [radio-state] once every key holds
                                       (a number key holds when at least N)
  gateway-connect host=A port=P     -> ok   (TCP link to the master)
"""

import os
import select
import socket
import struct
import sys
import threading
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "master"))
import vorp_codec as codec  # noqa: E402

LOCK = threading.RLock()

GET, SET, INCAP = 0x50, 0x51, 0x52
MODULE, GATEWAY = 0xFFFD, 0x0000
SEGMENT = 65
BROADCAST, NO_ACK, ACK_REQUESTED = 0x0001, 0x0008, 0x0010
ACK, CONCAT, PROXY_REQUEST, PROXY_RESPONSE, NO_SHORT_FORM = 0x0001, 0x0024, 0x0294, 0x0214, 0x0210

# Compact data of the short messages: which Vorp data fields the mesh drops.
GROUP_A = {0x0006, 0x0007, 0x000A, 0x000B, 0x000C, 0x0018, 0x0019} | set(range(0x0084, 0x008E)) | set(
    range(0x0091, 0x0096))
GROUP_B = {0x0022, 0x0023, 0x0090, 0x0097, 0x0098, 0x00A2, 0x00A8}
GROUP_C = {0x0021, 0x00A1}


def checksum8(data):
    return sum(data) & 0xFF


def serial_frame(command, data):
    body = bytes([command, len(data)]) + bytes(data)
    return b"\xa6\x02\x00" + body + bytes([(-checksum8(body)) & 0xFF])


def packet(protocol, payload):
    head = bytes([protocol]) + struct.pack(">H", len(payload)) + payload
    return head + bytes([checksum8(head)])


def from_panel(command):
    return bool(command & 0x80)


def short_to_vorp(payload, system, panel_device):
    """One short message (payload after the frame head) as a Vorp frame from
    the panel to the master."""
    flags, device, msg_id, command = struct.unpack(">HHHH", payload[:8])
    data = payload[8:]
    if command in GROUP_A:
        data = struct.pack(">H", device) + data[:2] + struct.pack(">H", system) + data[2:]
    elif command in GROUP_B:
        data = struct.pack(">HH", device, system) + data
    elif command in GROUP_C:
        data = struct.pack(">H", system) + data
    if command == ACK:
        # The panel acknowledges a master's message: from the panel, to the master.
        src, dst = (system, panel_device, 1), (system, 0, 1)
        data = b""
    elif from_panel(command):
        src, dst = (system, device, 1), (system, 0, 1)
    else:
        src, dst = (system, device or panel_device, 1), (system, 0, 1)
    header = struct.pack(">H3H3HBHH", flags, *dst, *src, 15, msg_id, command)
    return packet(2, header + data)


def vorp_to_short(frame):
    """A master's Vorp frame as a short message frame, or None without one."""
    payload = frame[3:-1]
    flags = struct.unpack(">H", payload[:2])[0]
    dst = struct.unpack(">3H", payload[2:8])
    src = struct.unpack(">3H", payload[8:14])
    msg_id, command = struct.unpack(">HH", payload[15:19])
    data = payload[19:]
    if command == NO_SHORT_FORM or (src[1] and dst[1]):
        return None
    if command in GROUP_A:
        if len(data) < 6:
            return None
        data = data[2:4] + data[6:]
    elif command in GROUP_B:
        if len(data) < 4:
            return None
        data = data[4:]
    elif command in GROUP_C:
        if len(data) < 2:
            return None
        data = data[2:]
    elif command == ACK:
        data = struct.pack(">H", src[0])
    device = src[1] if from_panel(command) else dst[1]
    return packet(5, struct.pack(">HHHH", flags, device, msg_id, command) + data)


def separate(payload):
    """The short messages of a concatenation payload, ids counted up."""
    flags, device, msg_id, _ = struct.unpack(">HHHH", payload[:8])
    count = payload[8]
    at = 9
    parts = []
    for k in range(count):
        if at >= len(payload):
            raise codec.CodecError("concatenation cut short")
        length = payload[at]
        if length < 2 or at + 1 + length > len(payload):
            raise codec.CodecError("record length %d past the data" % length)
        command = struct.unpack(">H", payload[at + 1:at + 3])[0]
        data = payload[at + 3:at + 1 + length]
        parts.append(struct.pack(">HHHH", flags, device, (msg_id + k) & 0xFFFF, command) + data)
        at += 1 + length
    return parts


class Module:
    def __init__(self):
        self.fd = None
        self.slave = None
        self.link = None
        self.buffer = b""
        self.gateway_status = 0x0023
        self.system = 1
        self.networks = []
        self.parent = 0x0001
        self.lqi = 200
        self.lqi_next = None
        self.module_lqi = 180
        self.module_signal = 0xBC
        self.signal = 0xC4
        self.master_ip = b"127.0.0.1"
        self.gateway_ip = "192.168.1.50"
        self.firmware = b"ZB 2.4.1"
        self.join_ok = True
        self.drop = 0
        self.frames = 0
        self.lost = 0
        self.repeats = 0
        self.joined = False
        self.settings = b""
        self.incap_rx = 0
        self.last_incap = b""
        self.last_segments = 0
        self.incap_acks = 0
        self.segments = 0
        self.assembly = {}
        self.assembly_number = None
        self.seen_ids = []
        self.gw_rx = 0
        self.gw_log = []
        self.tx_number = 0x20
        self.tx_id = 0
        self.master = None
        self.panel_device = 0

    # -- the serial line --

    def open(self, link):
        self.fd, self.slave = os.openpty()
        tty.setraw(self.slave)
        path = os.ttyname(self.slave)
        if os.path.lexists(link):
            os.unlink(link)
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(path, link)
        self.link = link
        threading.Thread(target=self.read_loop, daemon=True).start()
        return path

    def write(self, data):
        view = memoryview(data)
        while view:
            n = os.write(self.fd, view)
            view = view[n:]

    def read_loop(self):
        while True:
            try:
                ready, _, _ = select.select([self.fd], [], [], 1.0)
                if not ready:
                    continue
                data = os.read(self.fd, 4096)
            except OSError:
                # The panel closed its side; wait for it to open again.
                time.sleep(0.01)
                continue
            with LOCK:
                self.buffer += data
                self.parse()

    def parse(self):
        while True:
            start = self.buffer.find(b"\xa6\x02\x00")
            if start < 0:
                self.buffer = self.buffer[-2:]
                return
            self.buffer = self.buffer[start:]
            if len(self.buffer) < 6:
                return
            n = self.buffer[4]
            if len(self.buffer) < 6 + n:
                return
            frame, self.buffer = self.buffer[:6 + n], self.buffer[6 + n:]
            if (checksum8(frame[3:5 + n]) + frame[5 + n]) & 0xFF:
                self.buffer = frame[1:] + self.buffer
                continue
            self.on_frame(frame[3], frame[5:5 + n])

    def on_frame(self, command, data):
        self.frames += 1
        if self.drop:
            self.drop -= 1 if self.drop > 0 else 0
            self.lost += 1
            return
        if len(data) < 6:
            return
        msg_id = data[5]
        self.write(serial_frame(command, [0xFF, 0xFD, 0xFF, 0xFD, 0xF0, msg_id]))
        # The panel's message ids count up: the same frame again is a resend
        # after a late acknowledgement, answered once only.
        key = (command, bytes(data))
        if key in self.seen_ids:
            self.repeats += 1
            if command == INCAP and len(data) >= 7:
                self.write(serial_frame(INCAP, struct.pack(">HHBBB", GATEWAY, MODULE, 0, msg_id, data[6])))
            return
        self.seen_ids = (self.seen_ids + [key])[-8:]
        if command == GET and len(data) >= 10:
            self.on_get(struct.unpack(">H", data[2:4])[0], msg_id, data[6:8], data[8], data[9])
        elif command == SET and len(data) >= 9:
            self.on_set(msg_id, data[8], data[9:])
        elif command == INCAP and len(data) >= 7:
            self.on_incap(msg_id, data[6], data[7:])

    def answer(self, command, src, status, msg_id, obj, structure, field, values=b""):
        data = struct.pack(">HHBB", src, MODULE, status, msg_id) + bytes(obj) + bytes([structure, field]) + values
        self.write(serial_frame(command, data))

    def push(self, structure, field, values, src=MODULE):
        self.tx_id = (self.tx_id % 255) + 1
        self.answer(SET, src, 0xFF, self.tx_id, b"\xff\xfd", structure, field, values)

    def on_get(self, address, msg_id, obj, structure, field):
        if structure == 0x83:
            values = bytes([self.lqi, self.signal]) if address == self.parent else bytes(
                [self.module_lqi, self.module_signal])
            if address == self.parent and self.lqi_next is not None:
                self.lqi, self.lqi_next = self.lqi_next, None
            self.answer(GET, address, 0, msg_id, obj, 0x83, field, values)
            return
        if obj == b"\x00\x00":
            if structure == 0x81:
                values = bytes(range(0x10, 0x18)) + struct.pack(">HH", 0, 0)
                self.answer(GET, GATEWAY, 0, msg_id, obj, 0x81, 0xFF, values)
            return
        if address == GATEWAY:
            if structure == 0x00:
                self.answer(GET, GATEWAY, 0, msg_id, obj, 0x00, 0xFF, struct.pack(">H", self.gateway_status))
            return
        if structure == 0x80:
            values = bytes([0x21, 2, 1, 3]) + self.firmware
            self.answer(GET, MODULE, 0, msg_id, obj, 0x80, 0xFF, values)
        elif structure == 0x00:
            self.answer(GET, MODULE, 0, msg_id, obj, 0x00, 0xFF, struct.pack(">H", int(self.joined)))
        elif structure == 0x01:
            self.answer(GET, MODULE, 0, msg_id, obj, 0x01, 0xFF, struct.pack(">HB", 0x1A2B, 15))
        elif structure == 0x81:
            values = bytes(range(0x20, 0x28)) + struct.pack(">HHBBB", 0x0102, self.parent, 2, 15, 0)
            self.answer(GET, MODULE, 0, msg_id, obj, 0x81, 0xFF, values)
        elif structure == 0x82:
            first, rest = (self.networks[0], self.networks[1:]) if self.networks else (b"\x01", [])
            self.answer(GET, MODULE, 0, msg_id, obj, 0x82, 0xFF, first)
            for entry in rest:
                self.push(0x82, 0xFF, entry)
            if self.networks:
                self.push(0x82, 0xFF, b"\x01")

    def on_set(self, msg_id, structure, values):
        if structure == 0x00 and values[:1] == b"\x02":
            # The join command: the module joins, then says so.
            self.answer(SET, MODULE, 0 if self.join_ok else 1, msg_id, b"\xff\xfd", 0x00, 0x02)
            if self.join_ok:
                self.joined = True
                self.push(0x00, 0x00, b"\x00\x01")
            return
        if structure == 0x01 and values[:1] == b"\xff":
            self.settings = bytes(values[1:])
            self.joined = False
            self.answer(SET, MODULE, 0, msg_id, b"\xff\xfd", 0x01, 0xFF)
            return
        if structure == 0x00 and values[:1] == b"\x01":
            self.answer(SET, MODULE, 0, msg_id, b"\xff\xfd", 0x00, 0x01)

    # -- Incap --

    def on_incap(self, msg_id, segment, payload):
        self.segments += 1
        self.write(serial_frame(INCAP, struct.pack(">HHBBB", GATEWAY, MODULE, 0, msg_id, segment)))
        self.incap_acks += 1
        number, index, end = segment & 0x60, segment & 0x1F, bool(segment & 0x80)
        if number != self.assembly_number:
            self.assembly = {}
            self.assembly_number = number
        self.assembly[index] = bytes(payload)
        if end:
            self.assembly["end"] = index
        last = self.assembly.get("end")
        if last is None or any(i not in self.assembly for i in range(last + 1)):
            return
        message = b"".join(self.assembly[i] for i in range(last + 1))
        self.last_segments = last + 1
        self.assembly = {}
        self.assembly_number = None
        self.incap_rx += 1
        self.last_incap = message
        self.gateway(message)

    def send_incap(self, message):
        number = self.tx_number
        self.tx_number = 0x20 if number == 0x60 else number + 0x20
        chunks = [message[i:i + SEGMENT] for i in range(0, len(message), SEGMENT)] or [b""]
        for index, chunk in enumerate(chunks):
            segment = number | index | (0x80 if index == len(chunks) - 1 else 0)
            self.tx_id = (self.tx_id % 255) + 1
            data = struct.pack(">HHBBB", GATEWAY, MODULE, 0xFF, self.tx_id, segment) + chunk
            self.write(serial_frame(INCAP, data))

    # -- the gateway --

    def gateway(self, message):
        if len(message) < 4:
            self.gw_log.append("short")
            return
        payload = message[3:-1]
        if message[0] == 2:
            self.gw_log.append("vorp:%04x" % struct.unpack(">H", payload[17:19])[0])
            self.to_master(message)
            return
        if message[0] != 5 or len(payload) < 8:
            self.gw_log.append("protocol:%d" % message[0])
            return
        command = struct.unpack(">H", payload[6:8])[0]
        try:
            parts = separate(payload) if command == CONCAT else [payload]
        except codec.CodecError as e:
            self.gw_log.append("bad:" + str(e).replace(" ", "_"))
            return
        for part in parts:
            self.on_short(part)

    def on_short(self, part):
        self.gw_rx += 1
        flags, device, msg_id, command = struct.unpack(">HHHH", part[:8])
        self.gw_log.append("%04x" % command)
        if command == PROXY_REQUEST:
            ip = bytes(int(x) for x in self.gateway_ip.split("."))
            data = b"\x01\x00\x00" + ip + self.master_ip + b"\x00"
            self.send_incap(packet(5, struct.pack(">HHHH", 0, 0, msg_id, PROXY_RESPONSE) + data))
            return
        if from_panel(command) and device:
            self.panel_device = device
        frame = bytearray(short_to_vorp(part, self.system, self.panel_device))
        if command != ACK and not flags & (BROADCAST | NO_ACK):
            # A concatenation's parts share its first message's flags: the
            # gateway asks the master to acknowledge every part, and the
            # panel takes the acknowledgements it waits for.
            frame[3:5] = struct.pack(">H", flags | ACK_REQUESTED)
            frame[-1] = checksum8(frame[:-1])
        self.to_master(bytes(frame))

    def to_master(self, frame):
        if self.master:
            try:
                self.master.sendall(frame)
            except OSError:
                pass

    def connect(self, host, port):
        sock = socket.create_connection((host, port), timeout=5)
        sock.settimeout(None)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.master = sock
        threading.Thread(target=self.master_loop, args=(sock,), daemon=True).start()

    def master_loop(self, sock):
        buffer = b""
        while True:
            try:
                data = sock.recv(4096)
            except OSError:
                return
            if not data:
                return
            buffer += data
            while len(buffer) >= 4:
                length = struct.unpack(">H", buffer[1:3])[0]
                if len(buffer) < length + 4:
                    break
                frame, buffer = buffer[:length + 4], buffer[length + 4:]
                if frame[0] != 2:
                    continue
                short = vorp_to_short(frame)
                with LOCK:
                    self.send_incap(short if short else frame)

    def state(self):
        return {"frames": self.frames, "lost": self.lost, "repeats": self.repeats, "joined": int(self.joined),
                "settings": self.settings, "incap_rx": self.incap_rx, "last_incap": self.last_incap, "last_segments": self.last_segments,
                "incap_acks": self.incap_acks, "segments": self.segments, "gw_rx": self.gw_rx,
                "gw_log": ",".join(self.gw_log) or "-"}


MODULE_SIM = Module()


def holds(state, conditions):
    for key, want in conditions.items():
        have = state.get(key)
        if isinstance(have, int) and want.lstrip("-").isdigit():
            if have < int(want):
                return False
        elif codec.format_value(have) != want and want not in codec.format_value(have).split(","):
            return False
    return True


def answer(op, fields):
    m = MODULE_SIM
    if op == "radio-open":
        return {"pty": m.open(fields["link"])}
    if op == "gateway-connect":
        m.connect(fields.get("host", "127.0.0.1"), int(fields["port"]))
        return {}
    with LOCK:
        if op == "radio-config":
            if "gateway_status" in fields:
                m.gateway_status = int(fields["gateway_status"], 0)
            if "system" in fields:
                m.system = int(fields["system"])
            if "networks" in fields:
                m.networks = [bytes.fromhex(n) for n in fields["networks"].split(",") if n]
            for key in ("parent", "lqi", "lqi_next", "signal"):
                if key in fields:
                    setattr(m, key, int(fields[key], 0))
            if "master_ip" in fields:
                m.master_ip = fields["master_ip"].encode()
            if "gateway_ip" in fields:
                m.gateway_ip = fields["gateway_ip"]
            if "firmware" in fields:
                m.firmware = fields["firmware"].encode()
            if "join" in fields:
                m.join_ok = fields["join"] == "1"
            return {}
        if op == "radio-drop":
            m.drop = int(fields.get("count", 1))
            return {}
        if op == "radio-send-incap":
            m.send_incap(bytes.fromhex(fields["frame"]))
            return {}
        if op == "radio-push":
            m.push(int(fields["struct"], 0), int(fields["field"], 0), bytes.fromhex(fields.get("values", "")),
                   int(fields.get("src", str(MODULE)), 0))
            return {}
        if op == "radio-state":
            return m.state()
    if op == "radio-wait":
        def read_state():
            with LOCK:
                return m.state()
        return codec.wait_until(read_state, holds, fields)
    return codec.answer(op, fields)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--serve":
        codec.serve(sys.stdin, sys.stdout, answer)
        sys.exit(0)
    print(__doc__)
    sys.exit(2)
