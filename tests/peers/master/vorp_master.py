#!/usr/bin/env python3
"""A simulated Vorp master, as a panel's device meets it on the link.

It reads what the device sends and answers as a master does:

  - a message whose flags ask for an acknowledgement (0x0010) gets an
    Acknowledge with that message's id, addressed back to its source;
  - DeviceInfo_DM with flags 0x0012 opens a registration; one with device
    id 0 is the device's offline message;
  - DynamicAddressRequest_DM gets DynamicAddress_MD with the number the
    master hands out;
  - PortCount_DM, ChannelCount_DM, LevelCount_DM, LevelType_DM,
    StringSize_DM and CommandSize_DM are kept as the device's parametric
    information, which ParametricInfoEnd_DM closes: once that is
    acknowledged the device is online;
  - RequestDeviceAddressSwap is confirmed with command 0x0515 when the master
    is told to confirm swaps;
  - MasterStatusRequest_DM gets MasterStatus_MD on port 1 (a short status
    text, which the panel only counts), unless the master is told to keep
    silent (master-status on=0).

With credentials (user, password) the master authenticates the device first:
the registration's first DeviceInfo_DM is held and answered with a challenge
(0x0701); a response (0x0702) with the right digest gets the result 0x0001,
with 0x0002 (ARC4) or 0x0004 (Extended ARC4) added when a cipher is asked
for, then the held record is acknowledged. From then on the master ciphers
everything it sends into protocol-4 frames and drops the device's plain
messages. A plain message that arrives before the device's first ciphered
one may have left before the device read the result (the answer to a second
challenge, say): it counts as crossed (plain_crossed). Only a plain message
after a ciphered one is the device's fault (plain_dropped). A wrong digest
gets the result 0 (or 0x8001 when told to refuse).

Only the low byte of the flags carries flag bits: the sending transport
writes its header version into the high byte.

The master also plays every connection mode's far end (net-* ops): a TCP
server the panel connects to, a TCP client of a panel that listens, a UDP
endpoint on port 1319 (joined to the discovery group) that answers each
datagram to its sender, blinks, master announcements and requests, and the
bind that claims a panel found by its announcements.

Line server (--serve), as vorp_codec.py's, with these ops besides the codec's:

  master-reset [system=N] [assign=N] [confirm_swap=0|1] [user=HEX password=HEX
               cipher=0|1|2 challenge=N refuse=0|1]
                                    -> ok
  master-feed frame=HEX             -> ok replies=HEX,HEX phase=.. device=..
  master-send cmd=NAME [fields]     -> ok frame=HEX   (master to device; the
                                       header defaults to the master's system,
                                       device 0, port 1, to the registered
                                       device, and a fresh message id)
  master-greet text=HEX             -> ok   (a command sent to the device
                                       each time it comes online, e.g. RXON)
  master-state                      -> ok phase=.. device=.. registrations=N
                                       offline=N log=rx:NAME,tx:NAME,...
                                       params=NAME:k=v/...,... records=ID:NAME,...
                                       (a blank in a NAME as "_")
                                       authenticated=0|1
                                       encrypted_rx=N plain_crossed=N
                                       plain_dropped=N
  master-last [name=NAME]           -> ok [fields of the last NAME received;
                                       without a name, of the last message
                                       of any kind, its name as cmd_name]
  master-status [on=1|0]            -> ok   (answer the device's status
                                       requests, as from the start, or not)
  master-events [on=1|0]            -> ok   (from then on, each push,
                                       release, level, string, command and
                                       custom event the device sends is also
                                       a line "event TEXT" on the output,
                                       between the answers; see
                                       vorp_events.py)

  net-tcp-listen addr=A port=P      -> ok
  net-tcp-connect host=A port=P [timeout=MS]
  net-udp addr=A port=P [iface=A]   -> ok   (iface: the address whose
                                       interface joins the group)
  net-blink dst=A [port=P] system=N [src=A] [count=N] [interval=MS]
            [mac=HEX host=HEX model=HEX text=HEX]
                                    -> ok   (count 0: until net-blink-stop;
                                       mac: with extended information)
  net-blink-stop
  net-keepalive [interval=MS]       -> ok   (every MS, 5000 by default, a
                                       blink with the time on the last link
                                       to the registered device while it is
                                       online, as a master keeps its links
                                       alive; interval=0 stops)
  net-rqt-master dst=A [port=P] system=N flags=N addr_type=4|6 addr=HEX [src=A]
  net-rqt-request dst=A [port=P] system=N flags=N
  net-bind dst=A [port=P] device=N system=N addr_type=N addr=HEX
  net-send cmd=NAME [fields] [src=A dst=A dport=P]
                                    -> ok frame=HEX   (on the last link, or as
                                       a datagram from src to dst)
  net-close                         -> ok   (the master drops its TCP links)
  net-wait [timeout=MS] key=value ...
  ft-put, ft-get, ft-list, ft-dir, ft-send, ft-wait, ft-flush: file transfer,
                                       see vorp_files.py
                                    -> ok [state]  once every condition holds:
                                       phase, authenticated equal; links,
                                       accepted, announcements, registrations,
                                       datagrams at least; log contains
  net-state                         -> ok [state, and the last announcement
                                       as ann_*]
"""

import os
import socket
import struct
import sys
import threading
import time

import vorp_codec as codec
import vorp_events
import vorp_files

ACK_REQUESTED = 0x0010
ONE_ATTEMPT = 0x0002
BROADCAST = 0x0001
PARAMETRIC = ("PortCount_DM", "ChannelCount_DM", "LevelCount_DM", "LevelType_DM", "StringSize_DM",
              "CommandSize_DM")
GROUP = "239.255.250.251"
VORP_PORT = 1319

LOCK = threading.RLock()


class Master:
    def __init__(self, system=1, assign=10, confirm_swap=False, user=None, password=b"", cipher=0, challenge=None,
                 refuse=False):
        self.system = system
        self.assign = assign
        self.confirm_swap = confirm_swap
        self.phase = "idle"
        self.greeting = []
        self.device = 0
        self.registrations = 0
        self.offline = 0
        self.next_id = 0x4000
        self.log = []
        self.params = []
        self.records = []
        self.received = {}
        self.last = None
        self.answer_status = True
        # Authentication.
        self.user = user
        self.password = password
        self.cipher = cipher
        self.challenge = challenge if challenge is not None else struct.unpack(">I", os.urandom(4))[0]
        self.refuse = refuse
        self.authenticated = user is None
        self.held = None
        self.key = None
        self.encrypted_rx = 0
        self.plain_crossed = 0
        self.plain_dropped = 0

    def new_id(self):
        self.next_id = (self.next_id + 1) & 0xFFFF or 1
        return self.next_id

    def message(self, name, plain=False, **fields):
        """A frame from the master to the registered device, ciphered once
        the device's traffic is."""
        header = {"flags": 0, "dst_system": self.system, "dst_device": self.device, "dst_port": 1,
                  "src_system": self.system, "src_device": 0, "src_port": 1, "hop": 16, "id": self.new_id()}
        header.update(fields)
        self.log.append("tx:" + name)
        frame = codec.make_frame(2, codec.encode_message(name, header))
        if self.key and not plain:
            frame = codec.p4_encrypt(frame, self.key, self.cipher, os.urandom(4), self.system, 0)
        return frame

    def acknowledge(self, msg):
        return self.message("Acknowledge", id=msg["id"], dst_system=msg["src_system"], dst_device=msg["src_device"],
                            dst_port=msg["src_port"])

    def authenticate(self, msg):
        """The result of a device's authentication response."""
        digest = codec.auth_digest(self.challenge, self.user, self.password)
        replies = []
        if msg["digest"] == digest:
            result = 0x0001 | {0: 0, 1: 0x0002, 2: 0x0004}[self.cipher]
            replies.append(self.message("AuthenticationResult_MD", dst_device=msg["src_device"], result=result))
            self.authenticated = True
            if self.cipher:
                self.key = codec.auth_key(self.challenge, self.user, self.password)
            if self.held:
                replies.extend(self.handle(self.held))
                self.held = None
        else:
            replies.append(self.message("AuthenticationResult_MD", dst_device=msg["src_device"],
                                        result=0x8001 if self.refuse else 0))
        return replies

    def feed(self, frame):
        """The master's answers to one frame from the device."""
        if frame[0] == 4:
            if not self.key:
                self.log.append("rx:unexpected-p4")
                return []
            frame = codec.p4_decrypt(frame, self.key)[0]
            self.encrypted_rx += 1
        elif self.key:
            header = codec.decode_header(codec.split_frame(frame)[1])
            if not header["flags"] & BROADCAST:
                dropped = codec.DM.get(header["cmd"], ("%04x" % header["cmd"],))[0]
                if self.encrypted_rx:
                    self.plain_dropped += 1
                    self.log.append("rx:plain-dropped:" + dropped)
                else:
                    self.plain_crossed += 1
                    self.log.append("rx:plain-crossed:" + dropped)
                return []
        msg = codec.decode_frame(frame, "dm")
        # Not msg["name"]: the device-information record has a field of that name.
        name = codec.DM[msg["cmd"]][0]
        self.log.append("rx:" + name)
        self.received[name] = msg
        self.last = dict(msg, cmd_name=name)
        EVENTS.emit(name, msg)
        if name == "AuthenticationResponse_DM" and self.user is not None:
            return self.authenticate(msg)
        if not self.authenticated:
            if name == "DeviceInfo_DM" and msg["flags"] & ONE_ATTEMPT and msg["flags"] & ACK_REQUESTED:
                self.held = msg
                return [self.message("AuthenticationChallenge_MD", dst_device=msg["src_device"],
                                     challenge=self.challenge)]
            return []
        return self.handle(msg)

    def handle(self, msg):
        name = codec.DM[msg["cmd"]][0]
        flags = msg["flags"] & 0xFF
        replies = []
        if name == "DeviceInfo_DM":
            if msg.get("device_id", 1) == 0:
                self.offline += 1
                self.phase = "offline"
            elif flags & ONE_ATTEMPT and flags & ACK_REQUESTED:
                self.registrations += 1
                self.device = msg["src_device"]
                self.params = []
                self.records = []
                self.phase = "device-info"
            if msg.get("device_id", 1) != 0 and "object_id" in msg:
                name = msg.get("name", b"")
                name = name.decode("latin-1") if isinstance(name, (bytes, bytearray)) else str(name)
                # The answer line splits at blanks: a blank in a name is "_".
                self.records.append("%d:%s" % (msg["object_id"], "_".join(name.split()) or "-"))
        elif name in PARAMETRIC:
            self.params.append(name + ":" + "/".join(
                "%s=%s" % (k, codec.format_value(msg[k])) for k in ("port", "count", "level", "types", "size")
                if k in msg))
        elif name == "FileTransfer":
            FILES.received(msg["data"])
        elif name == "DynamicAddressRequest_DM":
            self.phase = "assigning"
            replies.append(self.message("DynamicAddress_MD", dst_device=msg["src_device"], device=self.assign))
        elif name == "RequestDeviceAddressSwap" and self.confirm_swap:
            replies.append(self.message("AddressSwapComplete_MD", dst_device=msg["src_device"], flags=0x0008))
        if flags & ACK_REQUESTED:
            replies.append(self.acknowledge(msg))
            if name == "ParametricInfoEnd_DM" and self.phase == "device-info":
                self.phase = "online"
                # What a master sends a panel as soon as it is online.
                for text in self.greeting:
                    replies.append(self.message("Command_MD", device=self.device, port=1, system=self.system,
                                                text_type=1, text=text))
        # The answer follows the request's acknowledgement, as on a master.
        if name == "MasterStatusRequest_DM" and self.answer_status:
            replies.append(self.message("MasterStatus_MD", dst_device=msg["src_device"], dst_port=msg["src_port"],
                                        port=1, text=b"OK\0"))
        return replies

    def state(self):
        return {"phase": self.phase, "device": self.device, "registrations": self.registrations,
                "offline": self.offline, "log": ",".join(self.log) or "-", "params": ",".join(self.params) or "-",
                "records": ",".join(self.records) or "-",
                "authenticated": int(self.authenticated), "encrypted_rx": self.encrypted_rx,
                "plain_crossed": self.plain_crossed, "plain_dropped": self.plain_dropped}


class Events:
    """The line server's output, shared by its answers and, once asked for,
    the lines of what the device sends: a line is written whole."""

    def __init__(self):
        self.out = None
        self.on = False
        self.lock = threading.Lock()

    def write(self, text):
        with self.lock:
            self.out.write(text)

    def flush(self):
        with self.lock:
            self.out.flush()

    def emit(self, name, msg):
        if not self.on or self.out is None:
            return
        line = vorp_events.describe(name, msg)
        if line is not None:
            with self.lock:
                self.out.write("event " + line + "\n")
                self.out.flush()


EVENTS = Events()
MASTER = Master()


def send_file_transfer(data):
    with LOCK:
        frame = MASTER.message("FileTransfer", data=data)
        peer = NET.peer
    if not peer:
        raise vorp_files.FileError("no link to send on")
    peer.send(frame)


# The master's side of file transfer (vorp_files.py's ft-* ops).
FILES = vorp_files.Files(send_file_transfer)


# The network ends --------------------------------------------------------------

class StreamParser:
    """Frames out of a byte stream; a byte that cannot start a frame is skipped."""

    def __init__(self):
        self.buffer = b""

    def feed(self, data):
        self.buffer += data
        frames = []
        while len(self.buffer) >= 4:
            if self.buffer[0] not in codec.PROTOCOLS:
                self.buffer = self.buffer[1:]
                continue
            length = struct.unpack(">H", self.buffer[1:3])[0]
            if length > codec.MAX_PAYLOAD:
                self.buffer = self.buffer[1:]
                continue
            if len(self.buffer) < length + 4:
                break
            frames.append(self.buffer[:length + 4])
            self.buffer = self.buffer[length + 4:]
        return frames


class TcpPeer:
    def __init__(self, sock):
        self.sock = sock

    def send(self, frame):
        try:
            self.sock.sendall(frame)
        except OSError:
            pass


class UdpPeer:
    def __init__(self, sock, address):
        self.sock = sock
        self.address = address

    def send(self, frame):
        self.sock.sendto(frame, self.address)


def multicast_socket(src):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    if src:
        sock.bind((src, 0))
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(src))
    return sock


class Net:
    def __init__(self):
        self.links = []
        self.accepted = 0
        self.announcements = []
        self.datagrams = 0
        self.udp = None
        self.peer = None
        self.servers = []
        self.blinking = threading.Event()
        self.keepalive = None

    def on_frame(self, peer, frame):
        with LOCK:
            if frame[0] == 3:
                try:
                    self.announcements.append(codec.rqt_decode(frame))
                except codec.CodecError as e:
                    MASTER.log.append("rx:bad-rqt:" + str(e).replace(" ", "_"))
                return
            self.peer = peer
            try:
                replies = MASTER.feed(frame)
            except (codec.CodecError, KeyError) as e:
                MASTER.log.append("rx:bad:" + str(e).replace(" ", "_").replace(",", ";"))
                return
        for reply in replies:
            peer.send(reply)

    def add_link(self, sock):
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with LOCK:
            self.links.append(sock)
            self.accepted += 1
            self.peer = TcpPeer(sock)
        threading.Thread(target=self.read_stream, args=(sock,), daemon=True).start()

    def read_stream(self, sock):
        parser = StreamParser()
        peer = TcpPeer(sock)
        while True:
            try:
                data = sock.recv(4096)
            except OSError:
                break
            if not data:
                break
            for frame in parser.feed(data):
                self.on_frame(peer, frame)
        with LOCK:
            if sock in self.links:
                self.links.remove(sock)
        sock.close()

    def tcp_listen(self, addr, port):
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        server.bind((addr, port))
        server.listen(4)
        self.servers.append(server)

        def accept():
            while True:
                try:
                    sock, _ = server.accept()
                except OSError:
                    return
                self.add_link(sock)

        threading.Thread(target=accept, daemon=True).start()

    def tcp_connect(self, host, port, timeout_ms):
        end = time.monotonic() + timeout_ms / 1000.0
        while True:
            try:
                sock = socket.create_connection((host, port), timeout=1)
                break
            except OSError:
                if time.monotonic() > end:
                    raise
                time.sleep(0.01)
        sock.settimeout(None)
        self.add_link(sock)

    def udp_open(self, addr, port, iface):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        sock.bind((addr, port))
        if iface:
            sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                            socket.inet_aton(GROUP) + socket.inet_aton(iface))
            sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(iface))
        self.udp = sock

        def read():
            while True:
                try:
                    data, sender = sock.recvfrom(4096)
                except OSError:
                    return
                with LOCK:
                    self.datagrams += 1
                peer = UdpPeer(sock, sender)
                for frame in StreamParser().feed(data):
                    self.on_frame(peer, frame)

        threading.Thread(target=read, daemon=True).start()

    def send_datagram(self, frame, dst, port, src):
        if src or not self.udp:
            sock = multicast_socket(src)
            try:
                sock.sendto(frame, (dst, port))
            finally:
                sock.close()
        else:
            self.udp.sendto(frame, (dst, port))

    def blink(self, dst, port, system, src, count, interval_ms, extended=None):
        header = {"flags": BROADCAST, "dst_system": 0, "dst_device": 0, "dst_port": 0, "src_system": system,
                  "src_device": 0, "src_port": 1, "hop": 16, "id": 1, "status": 0x20 if extended else 0}
        frame = codec.make_frame(2, codec.encode_message("BlinkMessage_MD", header) + (extended or b""))
        self.blinking.set()

        def run():
            sent = 0
            sock = multicast_socket(src)
            while self.blinking.is_set() and (count == 0 or sent < count):
                try:
                    sock.sendto(frame, (dst, port))
                except OSError:
                    pass
                sent += 1
                time.sleep(interval_ms / 1000.0)
            sock.close()

        if count == 1:
            self.send_datagram(frame, dst, port, src)
        else:
            threading.Thread(target=run, daemon=True).start()

    def keep_alive(self, interval_ms):
        """Blinks on the link while the device is online: a device drops a
        link that stays silent, and registers again."""
        if self.keepalive:
            self.keepalive.set()
            self.keepalive = None
        if interval_ms <= 0:
            return
        stop = threading.Event()
        self.keepalive = stop

        def run():
            while not stop.wait(interval_ms / 1000.0):
                now = time.localtime()
                with LOCK:
                    peer = self.peer
                    if MASTER.phase != "online" or not peer:
                        continue
                    frame = MASTER.message("BlinkMessage_MD", status=0, month=now.tm_mon, day=now.tm_mday,
                                           year=now.tm_year, hour=now.tm_hour, minute=now.tm_min,
                                           second=now.tm_sec, weekday=now.tm_wday)
                try:
                    peer.send(frame)
                except OSError:
                    pass

        threading.Thread(target=run, daemon=True).start()

    def close_links(self):
        with LOCK:
            links = list(self.links)
        for sock in links:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def state(self):
        out = MASTER.state()
        out.update({"links": len(self.links), "accepted": self.accepted, "announcements": len(self.announcements),
                    "datagrams": self.datagrams})
        if self.announcements:
            for key, value in self.announcements[-1].items():
                out["ann_" + key] = value
        return out


NET = Net()

AT_LEAST = ("links", "accepted", "announcements", "registrations", "datagrams", "encrypted_rx", "offline")


def holds(state, conditions):
    for key, wanted in conditions.items():
        value = state.get(key)
        if key in AT_LEAST:
            if int(value) < int(wanted):
                return False
        elif key == "log":
            if wanted not in str(value):
                return False
        elif str(value) != wanted:
            return False
    return True


def extended_blink(fields):
    """The extended information of a blink (status bit 0x20) as scanners read
    it: two bytes, a text, two bytes, the MAC, host name and model."""
    if "mac" not in fields:
        return None
    text = lambda key: bytes.fromhex(fields.get(key, "")) + b"\0"
    return b"\0\0" + text("text") + b"\0\0" + bytes.fromhex(fields["mac"]) + text("host") + text("model")


def bind_frame(fields):
    addr = bytes.fromhex(fields.get("addr", ""))
    header = struct.pack(">HHHHHHHBHH", 0, int(fields.get("system", 1)), int(fields.get("device", 0)), 1,
                         int(fields.get("system", 1)), 0, 1, 16, int(fields.get("id", 7)), 0x010F)
    data = struct.pack(">HBB", int(fields.get("system", 1)), int(fields.get("addr_type", 4)), len(addr)) + addr
    return codec.make_frame(2, header + data)


def answer(op, fields):
    global MASTER
    files = vorp_files.answer(FILES, op, fields)
    if files is not None:
        return files
    with LOCK:
        if op == "master-greet":
            MASTER.greeting.append(bytes.fromhex(fields["text"]))
            return {}
        if op == "master-reset":
            user = fields.get("user")
            MASTER = Master(int(fields.get("system", 1)), int(fields.get("assign", 10)),
                            fields.get("confirm_swap", "0") == "1",
                            bytes.fromhex(user) if user is not None else None,
                            bytes.fromhex(fields.get("password", "")), int(fields.get("cipher", 0)),
                            int(fields["challenge"]) if "challenge" in fields else None,
                            fields.get("refuse", "0") == "1")
            return {}
        if op == "master-feed":
            replies = MASTER.feed(bytes.fromhex(fields["frame"]))
            return {"replies": ",".join(r.hex() for r in replies) or "-", "phase": MASTER.phase,
                    "device": MASTER.device}
        if op == "master-send":
            name = fields.pop("cmd")
            return {"frame": MASTER.message(name, **fields)}
        if op == "master-state":
            return MASTER.state()
        if op == "master-last":
            if "name" not in fields:
                if MASTER.last is None:
                    raise codec.CodecError("nothing received yet")
                return MASTER.last
            msg = MASTER.received.get(fields["name"])
            if msg is None:
                raise codec.CodecError("no %s received" % fields["name"])
            return msg
        if op == "master-status":
            MASTER.answer_status = fields.get("on", "1") != "0"
            return {}
        if op == "master-events":
            EVENTS.on = fields.get("on", "1") != "0"
            return {}
        if op == "net-state":
            return NET.state()
    # net-send's own fields may name a port of the panel: its datagram port is dport.
    port = int(fields.pop("dport" if op == "net-send" else "port", VORP_PORT))
    if op == "net-tcp-listen":
        NET.tcp_listen(fields.get("addr", "0.0.0.0"), port)
        return {}
    if op == "net-tcp-connect":
        NET.tcp_connect(fields["host"], port, int(fields.get("timeout", 3000)))
        return {}
    if op == "net-udp":
        NET.udp_open(fields.get("addr", "0.0.0.0"), port, fields.get("iface"))
        return {}
    if op == "net-blink":
        NET.blink(fields.get("dst", GROUP), port, int(fields.get("system", 1)), fields.get("src"),
                  int(fields.get("count", 1)), int(fields.get("interval", 20)), extended_blink(fields))
        return {}
    if op == "net-blink-stop":
        NET.blinking.clear()
        return {}
    if op == "net-keepalive":
        NET.keep_alive(int(fields.get("interval", 5000)))
        return {}
    if op == "net-rqt-master":
        frame = codec.rqt_master(int(fields.get("system", 1)), int(fields.get("flags", 0)),
                                 int(fields.get("addr_type", 4)), bytes.fromhex(fields.get("addr", "")))
        NET.send_datagram(frame, fields.get("dst", GROUP), port, fields.get("src"))
        return {"frame": frame}
    if op == "net-rqt-request":
        frame = codec.rqt_request(int(fields.get("system", 1)), int(fields.get("flags", 0)))
        NET.send_datagram(frame, fields.get("dst", GROUP), port, fields.get("src"))
        return {"frame": frame}
    if op == "net-bind":
        frame = bind_frame(fields)
        NET.send_datagram(frame, fields["dst"], port, None)
        return {"frame": frame}
    if op == "net-send":
        name = fields.pop("cmd")
        src = fields.pop("src", None)
        dst = fields.pop("dst", None)
        with LOCK:
            frame = MASTER.message(name, **fields)
            peer = NET.peer
        if dst:
            NET.send_datagram(frame, dst, port, src)
        elif peer:
            peer.send(frame)
        else:
            raise codec.CodecError("no link to send on")
        return {"frame": frame}
    if op == "net-close":
        NET.close_links()
        return {}
    if op == "net-wait":
        def read_state():
            with LOCK:
                return NET.state()
        return codec.wait_until(read_state, holds, fields)
    return codec.answer(op, fields)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--serve":
        EVENTS.out = sys.stdout
        codec.serve(sys.stdin, EVENTS, answer)
        sys.exit(0)
    print(__doc__)
    sys.exit(2)
