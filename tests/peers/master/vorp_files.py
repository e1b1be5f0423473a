"""The master's side of file transfer (command 0x0204), over the simulator's
link to the registered device.

Written from the wire layouts: every field big-endian; the data part of a
0x0204 message is file type (2), function (2), function data. The master
sends one block at a time (stop-and-wait) and waits for each answer.

Ops (names are hex, since a request line splits at blanks):

  ft-put name=HEX file=PATH [timeout=MS] [block=N]
                    -> ok result=eotr|nak:N sha256=HEX size=N
  ft-get name=HEX file=PATH [block=N]
                    -> ok result=eot|nak:N sha256=HEX size=N
  ft-list name=HEX [recursive=0|1]
                    -> ok result=done|nak:N count=N names=HEX,HEX,...
                       kinds=K,K,... sizes=N,N,...
  ft-dir op=create|remove|delete name=HEX
                    -> ok result=ack|nak:N
  ft-uff file=PATH image=PATH ids=N,N,... [order=normal|swapped]
                    -> ok size=N   (writes a firmware container)
  ft-firmware object=N file=PATH [parent=N] [seed=N]
                    -> ok result=eotr|nak:N   (blocks of random sizes
                       up to 1400, from the seed)
  ft-send type=N function=N [data=HEX]
                    -> ok   (one message, no wait)
  ft-wait [timeout=MS]
                    -> ok data=HEX   (the device's next 0x0204 data part)
  ft-flush          -> ok dropped=N

Any op with async=1 runs in the background and answers ok at once; ft-done
[timeout=MS] gives its answer when it has ended within MS (5000), else an
error "running".
"""

import collections
import hashlib
import random
import struct
import threading
import time

DIRECTORY, FIRMWARE, DISK_FILE = 0, 2, 4
NAK, ACK, DATA, EOT, EOTR = 1, 2, 3, 4, 5
MEM_QRY, RX_REQ, RX_RSP, TX_REQ, TX_INFO, TX_RSP = 0x100, 0x102, 0x103, 0x104, 0x105, 0x106
DIR_LIST, DIR_HEADER, DIR_ENTRY, DIR_REMOVE, DIR_DELETE, DIR_CREATE = 0x100, 0x101, 0x102, 0x103, 0x104, 0x105


class FileError(Exception):
    pass


class Files:
    """The device's 0x0204 answers as they come, and the master's ops."""

    def __init__(self, send):
        # send(bytes): one 0x0204 message with this data part to the device.
        self.send = send
        self.inbox = collections.deque()
        self.cond = threading.Condition()

    def received(self, data):
        with self.cond:
            self.inbox.append(bytes(data))
            self.cond.notify_all()

    def wait(self, timeout_ms=10000):
        end = time.monotonic() + timeout_ms / 1000.0
        with self.cond:
            while not self.inbox:
                left = end - time.monotonic()
                if left <= 0:
                    raise FileError("no file-transfer answer within %d ms" % timeout_ms)
                self.cond.wait(left)
            return self.inbox.popleft()

    def flush(self):
        with self.cond:
            n = len(self.inbox)
            self.inbox.clear()
            return n

    def request(self, file_type, function, payload=b""):
        self.send(struct.pack(">HH", file_type, function) + payload)

    @staticmethod
    def split(data):
        if len(data) < 4:
            raise FileError("answer of %d bytes" % len(data))
        file_type, function = struct.unpack(">HH", data[:4])
        return file_type, function, data[4:]

    @staticmethod
    def nak_code(rest):
        return struct.unpack(">H", rest[:2])[0] if len(rest) >= 2 else -1

    def put(self, name, content, timeout_ms=0, block=1400):
        self.request(DISK_FILE, RX_REQ, struct.pack(">II", len(content), timeout_ms) + name + b"\0")
        _, function, rest = self.split(self.wait())
        if function == NAK:
            return "nak:%d" % self.nak_code(rest)
        if function != RX_RSP or len(rest) < 6:
            raise FileError("receive request answered with function %04x" % function)
        size = min(block, struct.unpack(">H", rest[:2])[0])
        for at in range(0, len(content), size):
            piece = content[at:at + size]
            self.request(DISK_FILE, DATA, struct.pack(">H", len(piece)) + piece)
            _, function, rest = self.split(self.wait())
            if function == NAK:
                return "nak:%d" % self.nak_code(rest)
            if function != ACK:
                raise FileError("block answered with function %04x" % function)
        self.request(DISK_FILE, EOT)
        _, function, rest = self.split(self.wait())
        if function == NAK:
            return "nak:%d" % self.nak_code(rest)
        if function != EOTR:
            raise FileError("end answered with function %04x" % function)
        return "eotr"

    def get(self, name, block=1400):
        self.request(DISK_FILE, TX_REQ, struct.pack(">H", block) + name + b"\0")
        _, function, rest = self.split(self.wait())
        if function == NAK:
            return "nak:%d" % self.nak_code(rest), b""
        if function != TX_INFO or len(rest) < 8:
            raise FileError("send request answered with function %04x" % function)
        size = struct.unpack(">I", rest[:4])[0]
        self.request(DISK_FILE, TX_RSP, struct.pack(">I", 60000))
        out = bytearray()
        while True:
            _, function, rest = self.split(self.wait())
            if function == EOT:
                break
            if function == NAK:
                return "nak:%d" % self.nak_code(rest), bytes(out)
            if function != DATA:
                raise FileError("block of function %04x" % function)
            length = struct.unpack(">H", rest[:2])[0]
            if length > block or len(rest) < 2 + length:
                raise FileError("block of %d bytes in %d" % (length, len(rest)))
            out += rest[2:2 + length]
            self.request(DISK_FILE, ACK)
        if len(out) != size:
            raise FileError("announced %d bytes, got %d" % (size, len(out)))
        return "eot", bytes(out)

    def listing(self, name, recursive):
        self.request(DIRECTORY, DIR_LIST, struct.pack(">H", 1 if recursive else 0) + name + b"\0")
        _, function, rest = self.split(self.wait())
        if function == NAK:
            return "nak:%d" % self.nak_code(rest), []
        if function != DIR_HEADER:
            raise FileError("listing answered with function %04x" % function)
        entries = []
        total = None
        while total is None or len(entries) < total:
            _, function, rest = self.split(self.wait())
            if function == NAK:
                return "nak:%d" % self.nak_code(rest), entries
            if function != DIR_ENTRY or len(rest) < 19:
                raise FileError("entry of function %04x" % function)
            kind, total, number, size = struct.unpack(">IHHI", rest[:12])
            if number != len(entries) + 1:
                raise FileError("entry %d after %d" % (number, len(entries)))
            entries.append((rest[19:].split(b"\0")[0], kind, size))
        return "done", entries

    def directory(self, op, name):
        function = {"create": DIR_CREATE, "remove": DIR_REMOVE, "delete": DIR_DELETE}[op]
        self.request(DIRECTORY, function, name + b"\0")
        _, function, rest = self.split(self.wait())
        if function == NAK:
            return "nak:%d" % self.nak_code(rest)
        if function != ACK:
            raise FileError("directory op answered with function %04x" % function)
        return "ack"


BACKGROUND = {"thread": None, "answer": None}


UFF_MAGIC = bytes([0x07, 0x63, 0x13, 0x33, 0x78, 0x1A, 0x2C, 0xAF, 0xB0, 0x9B, 0xEB])


def uff_record(tag, record_id, value=b""):
    return struct.pack("<BH", tag, record_id) + value


def uff_container(ids, image, swapped=False):
    """A firmware container: magic, the id section (0x101) with the id text
    and the word array, the image section (0x102) with the image blob;
    swapped puts the image section first."""
    id_text = "".join(ch + "\0" for ch in "fw").encode("latin-1")
    id_section = (uff_record(1, 8, struct.pack("<H", 0x101))
                  + uff_record(13, 0x102, struct.pack("<I", len(id_text)) + id_text)
                  + uff_record(9, 0x101, struct.pack("<I", 2 * len(ids)) + b"".join(struct.pack("<H", i) for i in ids))
                  + uff_record(2, 8, struct.pack("<H", 0x101)))
    image_section = (uff_record(1, 8, struct.pack("<H", 0x102))
                     + uff_record(8, 0x102, struct.pack("<I", len(image)) + image)
                     + uff_record(2, 8, struct.pack("<H", 0x102)))
    head = uff_record(0xFE, 0, UFF_MAGIC) + uff_record(3, 1, b"\x01")
    return head + (image_section + id_section if swapped else id_section + image_section)


def send_firmware(files, obj, parent, content, seed):
    rng = random.Random(seed)
    files.request(FIRMWARE, RX_REQ, struct.pack(">BBII", obj, parent, len(content), 0))
    _, function, rest = Files.split(files.wait())
    if function == NAK:
        return "nak:%d" % Files.nak_code(rest)
    if function != RX_RSP:
        raise FileError("firmware request answered with function %04x" % function)
    at = 0
    while at < len(content):
        piece = content[at:at + rng.randint(1, 1400)]
        at += len(piece)
        files.request(FIRMWARE, DATA, struct.pack(">H", len(piece)) + piece)
        _, function, rest = Files.split(files.wait())
        if function == NAK:
            return "nak:%d" % Files.nak_code(rest)
        if function != ACK:
            raise FileError("firmware block answered with function %04x" % function)
    files.request(FIRMWARE, EOT)
    _, function, rest = Files.split(files.wait(30000))
    if function == NAK:
        return "nak:%d" % Files.nak_code(rest)
    if function != EOTR:
        raise FileError("firmware end answered with function %04x" % function)
    return "eotr"


def answer(files, op, fields):
    """The answer fields of an ft-* op, or None for another op."""
    if not op.startswith("ft-"):
        return None
    if op == "ft-done":
        thread = BACKGROUND["thread"]
        if thread is None:
            raise FileError("nothing running")
        thread.join(int(fields.get("timeout", 5000)) / 1000.0)
        if thread.is_alive():
            raise FileError("running")
        BACKGROUND["thread"] = None
        result = BACKGROUND["answer"]
        if isinstance(result, Exception):
            raise result
        return result
    if fields.pop("async", "0") == "1":
        def run():
            try:
                BACKGROUND["answer"] = run_op(files, op, fields)
            except Exception as e:  # handed to ft-done
                BACKGROUND["answer"] = e
        BACKGROUND["thread"] = threading.Thread(target=run, daemon=True)
        BACKGROUND["thread"].start()
        return {}
    return run_op(files, op, fields)


def run_op(files, op, fields):
    name = bytes.fromhex(fields.get("name", ""))
    if op == "ft-put":
        with open(fields["file"], "rb") as f:
            content = f.read()
        result = files.put(name, content, int(fields.get("timeout", 0)), int(fields.get("block", 1400)))
        return {"result": result, "sha256": hashlib.sha256(content).hexdigest(), "size": len(content)}
    if op == "ft-get":
        result, content = files.get(name, int(fields.get("block", 1400)))
        with open(fields["file"], "wb") as f:
            f.write(content)
        return {"result": result, "sha256": hashlib.sha256(content).hexdigest(), "size": len(content)}
    if op == "ft-list":
        result, entries = files.listing(name, fields.get("recursive", "0") == "1")
        return {"result": result, "count": len(entries),
                "names": ",".join(e[0].hex() or "-" for e in entries) or "-",
                "kinds": ",".join(str(e[1]) for e in entries) or "-",
                "sizes": ",".join(str(e[2]) for e in entries) or "-"}
    if op == "ft-dir":
        return {"result": files.directory(fields["op"], name)}
    if op == "ft-uff":
        with open(fields["image"], "rb") as f:
            image = f.read()
        ids = [int(i, 0) for i in fields.get("ids", "").split(",") if i]
        container = uff_container(ids, image, fields.get("order", "normal") == "swapped")
        with open(fields["file"], "wb") as f:
            f.write(container)
        return {"size": len(container)}
    if op == "ft-firmware":
        with open(fields["file"], "rb") as f:
            content = f.read()
        return {"result": send_firmware(files, int(fields["object"]), int(fields.get("parent", 0)), content,
                                        int(fields.get("seed", 1)))}
    if op == "ft-send":
        files.request(int(fields["type"]), int(fields["function"]), bytes.fromhex(fields.get("data", "")))
        return {}
    if op == "ft-wait":
        return {"data": files.wait(int(fields.get("timeout", 10000))).hex()}
    if op == "ft-flush":
        return {"dropped": files.flush()}
    raise FileError("unknown op " + op)
