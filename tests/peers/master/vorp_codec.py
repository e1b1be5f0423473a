#!/usr/bin/env python3
"""Master-side codec of the Vorp control protocol.

Frames: protocol byte, 16-bit big-endian payload length L, L payload bytes and
the 8-bit sum of everything before the checksum. A protocol-2 payload is a
Vorp message: a 19-byte header (flags, destination system/device/port, source
system/device/port, hop count, message id, command) and the command's data.
Every multi-byte field is big-endian.

Used as a module by the master simulator, and as a line server by the tests
(--serve): one request per line, "<op> key=value ...", one answer per line,
"ok key=value ..." or "error <reason>". Integers are decimal, byte strings and
texts hexadecimal. Ops:

  frame protocol=N payload=HEX        -> ok frame=HEX
  encode cmd=NAME [header fields] [data fields]
                                      -> ok frame=HEX
  decode frame=HEX [dir=dm|md] [as=NAME]
                                      -> ok protocol=.. [header and data fields]
  card b2=N b3=N data=HEX             -> ok frame=HEX   (radio-module command frame)
  md5 data=HEX                        -> ok digest=HEX
  rc4 key=HEX data=HEX [nonce=HEX]    -> ok data=HEX   (standard RC4, or the
                                       per-frame form with the nonce in the
                                       first table entries)
  auth challenge=N user=HEX password=HEX
                                      -> ok digest=HEX key=HEX
  p4-encrypt frame=HEX key=HEX mode=1|2 nonce=HEX system=N device=N
                                      -> ok frame=HEX   (protocol-4 frame)
  p4-decrypt frame=HEX key=HEX        -> ok frame=HEX system=N device=N mode=N
  rqt-decode frame=HEX                -> ok type=N [announcement fields]
  rqt-master system=N flags=N addr_type=N addr=HEX
                                      -> ok frame=HEX   (master announcement)
  rqt-request system=N flags=N        -> ok frame=HEX   (announcement request)
  quit
"""

import base64
import hashlib
import struct
import sys
import time

MAX_PAYLOAD = 2044
HEADER_SIZE = 19
PROTOCOLS = (2, 3, 4, 5)

# Level value types and the struct format of their value.
VALUE_FORMATS = {
    0x10: ">B", 0x11: ">b", 0x20: ">H", 0x21: ">h",
    0x40: ">I", 0x41: ">i", 0x4F: ">f", 0x8F: ">d",
}
TYPE_SET_CODES = (0x10, 0x11, 0x20, 0x21, 0x40, 0x41, 0x4F, 0x8F)


class CodecError(Exception):
    pass


def checksum(data):
    return sum(data) & 0xFF


def make_frame(protocol, payload):
    if len(payload) > MAX_PAYLOAD:
        raise CodecError("payload of %d bytes is too long" % len(payload))
    head = bytes([protocol]) + struct.pack(">H", len(payload)) + payload
    return head + bytes([checksum(head)])


def split_frame(frame):
    """(protocol, payload) of one whole frame; raises on any defect."""
    if len(frame) < 4:
        raise CodecError("frame shorter than 4 bytes")
    protocol = frame[0]
    if protocol not in PROTOCOLS:
        raise CodecError("invalid protocol %d" % protocol)
    length = struct.unpack(">H", frame[1:3])[0]
    if length > MAX_PAYLOAD:
        raise CodecError("length %d too long" % length)
    if length + 4 != len(frame):
        raise CodecError("length %d does not match a %d-byte frame" % (length, len(frame)))
    if checksum(frame[:-1]) != frame[-1]:
        raise CodecError("checksum %02x, expected %02x" % (frame[-1], checksum(frame[:-1])))
    return protocol, frame[3:-1]


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise CodecError("data ends at %d, %d more bytes wanted" % (len(self.data), n))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def s32(self):
        return struct.unpack(">i", self.take(4))[0]

    def cstr(self):
        end = self.data.find(b"\0", self.pos)
        if end < 0:
            raise CodecError("text without terminator")
        text = self.data[self.pos:end]
        self.pos = end + 1
        return text

    def rest(self):
        return self.take(len(self.data) - self.pos)

    def left(self):
        return len(self.data) - self.pos


# Data layouts. Each element is (kind, name); kinds:
#   u8 u16 u32 s32     plain fields
#   skipN              N bytes the receiver does not read (encoded as zeros)
#   bytesN             N raw bytes
#   text               character type (u8), length in characters (u16), characters
#   data16             length (u16) and that many bytes
#   level              value type (u8) and the value in the type's width
#   codes              count (u8) and that many value-type codes
#   cstr               NUL-terminated text
#   trailer            address type (u8), length (u8), address bytes
#   time               seven u16: month, day, year, hour, minute, second, weekday
#   devinfo            the device-information record (or nothing before the trailer)
#   rest               whatever follows
CHANNEL = [("u16", "device"), ("u16", "port"), ("u16", "system"), ("u16", "channel")]
LEVEL = [("u16", "device"), ("u16", "port"), ("u16", "system"), ("u16", "level"), ("level", "value")]
TEXT = [("u16", "device"), ("u16", "port"), ("u16", "system"), ("text", "text")]
PAIR = [("u16", "device"), ("u16", "system")]
TRIPLE = [("u16", "device"), ("u16", "port"), ("u16", "system")]
TIME = [("time", "time")]

# code -> (name, layout); device to master.
DM = {
    0x0001: ("Acknowledge", []),
    0x0002: ("Reply0002_DM", []),
    0x0082: ("IdentifyModeResponse_DM", [("u16", "old_device"), ("u16", "system")]),
    0x0084: ("InputChannelON_DM", CHANNEL),
    0x0085: ("InputChannelOFF_DM", CHANNEL),
    0x0086: ("OutputChannelON_DM", CHANNEL),
    0x0087: ("OutputChannelOFF_DM", CHANNEL),
    0x0088: ("InputOutputChannelON_DM", CHANNEL),
    0x0089: ("InputOutputChannelOFF_DM", CHANNEL),
    0x008A: ("LevelValue_DM", LEVEL),
    0x008B: ("String_DM", TEXT),
    0x008C: ("Command_DM", TEXT),
    0x008D: ("Custom_DM", TRIPLE + [("u16", "event_address"), ("u16", "event_type"), ("u16", "event_flag"),
                                    ("s32", "value1"), ("s32", "value2"), ("s32", "value3"),
                                    ("text", "text"), ("data16", "data")]),
    0x0090: ("PortCount_DM", PAIR + [("u16", "count")]),
    0x0091: ("ChannelCount_DM", TRIPLE + [("u16", "count")]),
    0x0092: ("LevelCount_DM", TRIPLE + [("u16", "count")]),
    0x0093: ("StringSize_DM", TRIPLE + [("u8", "char_type"), ("u16", "size")]),
    0x0094: ("CommandSize_DM", TRIPLE + [("u8", "char_type"), ("u16", "size")]),
    0x0095: ("LevelType_DM", TRIPLE + [("u16", "level"), ("codes", "types")]),
    0x0096: ("Text0096_DM", TEXT),
    0x0097: ("DeviceInfo_DM", PAIR + [("devinfo", "info"), ("trailer", "addr")]),
    0x00A1: ("MasterStatusRequest_DM", [("u16", "system")]),
    0x00A2: ("StandbyRequest_DM", PAIR + [("u8", "value")]),
    0x00A8: ("ParametricInfoEnd_DM", PAIR),
    0x0204: ("FileTransfer", [("rest", "data")]),
    0x0206: ("Reserved0206_DM", [("bytes11", "zeros")]),
    0x020B: ("DnsAnswer_DM", [("cstr", "domain"), ("cstr", "dns1"), ("cstr", "dns2"), ("cstr", "dns3")]),
    0x020E: ("IpAddressAnswer_DM", [("u8", "dhcp"), ("cstr", "host"), ("cstr", "ip"), ("cstr", "mask"),
                                    ("cstr", "gateway")]),
    0x020F: ("SetTimeDate_DM", TIME),
    0x0210: ("GetTimeDateRequest_DM", []),
    0x0211: ("GetTimeDateReply_DM", TIME),
    0x0213: ("CommandStatus_DM", [("u16", "command"), ("u8", "status")]),
    0x0581: ("PingResponse_DM", PAIR + [("u16", "manufacturer_id"), ("u16", "device_id"), ("trailer", "addr")]),
    0x0583: ("DynamicAddressRequest_DM", [("u16", "device"), ("trailer", "addr")]),
    0x0585: ("RequestDeviceAddressSwap", [("bytes16", "digest"), ("trailer", "addr")]),
    0x0590: ("StandbyPingRequest_DM", PAIR),
    0x0702: ("AuthenticationResponse_DM", [("u16", "capability"), ("bytes16", "digest")]),
}

# Master to device. The second form of Text0096_DM is encode-only.
MD = {
    0x0001: ("Acknowledge", []),
    0x0006: ("OutputChannelON_MD", CHANNEL),
    0x0007: ("OutputChannelOFF_MD", CHANNEL),
    0x000A: ("LevelValue_MD", LEVEL),
    0x000B: ("String_MD", TEXT),
    0x000C: ("Command_MD", TEXT),
    0x0021: ("MasterStatus_MD", [("skip2", ""), ("u16", "port"), ("rest", "text")]),
    0x0022: ("StandbyResponse_MD", [("skip4", ""), ("u8", "value")]),
    0x0023: ("GoToStandby_MD", [("skip4", ""), ("u8", "value")]),
    0x010F: ("DiscoveryBind_MD", [("rest", "data")]),
    0x0201: ("SetDeviceNumber_MD", [("u8", "set_flags"), ("u16", "number")]),
    0x0202: ("SetIdentifyMode_MD", [("u8", "mode_flags"), ("u16", "word_a"), ("u16", "word_b"), ("skip1", ""),
                                    ("text", "text")]),
    0x0203: ("SetSerialNumber_MD", [("bytes16", "serial")]),
    0x0204: ("FileTransfer", [("rest", "data")]),
    0x020A: ("DnsQuery_MD", []),
    0x020D: ("IpAddressQuery_MD", []),
    0x020F: ("SetTimeDate_MD", TIME),
    0x0210: ("GetTimeDateRequest_MD", []),
    0x0211: ("GetTimeDateReply_MD", TIME),
    0x0212: ("Reboot_MD", [("u16", "value")]),
    0x0501: ("PingRequest_MD", []),
    0x0502: ("BlinkMessage_MD", [("skip1", ""), ("u8", "status"), ("u8", "month"), ("u8", "day"), ("u16", "year"),
                                 ("u8", "hour"), ("u8", "minute"), ("u8", "second"), ("u8", "weekday")]),
    0x0503: ("DynamicAddress_MD", [("u16", "device")]),
    0x0510: ("StandbyPingResponse_MD", [("skip4", ""), ("u16", "word_a"), ("u8", "month"), ("u8", "day"),
                                        ("u16", "year"), ("u8", "hour"), ("u8", "minute"), ("u8", "second"),
                                        ("u8", "weekday"), ("u16", "word_b"), ("rest", "further")]),
    0x0515: ("AddressSwapComplete_MD", [("rest", "data")]),
    0x0701: ("AuthenticationChallenge_MD", [("u32", "challenge")]),
    0x0703: ("AuthenticationResult_MD", [("u16", "result")]),
}

ENCODE_ONLY = {
    "Text0096Coded_DM": (0x0096, TRIPLE + [("u16", "code"), ("text", "text")]),
}

TIME_FIELDS = ("month", "day", "year", "hour", "minute", "second", "weekday")
DEVINFO_FIELDS = [("u16", "info_flags"), ("u8", "object_id"), ("u8", "parent_id"), ("u16", "manufacturer_id"),
                  ("u16", "device_id"), ("bytes16", "serial"), ("u16", "firmware_id"), ("cstr", "version"),
                  ("cstr", "name"), ("cstr", "manufacturer")]


def by_name(name):
    if name in ENCODE_ONLY:
        return ENCODE_ONLY[name]
    for table in (DM, MD):
        for code, (entry, layout) in table.items():
            if entry == name:
                return code, layout
    raise CodecError("unknown command %s" % name)


def text_bytes_per_char(char_type):
    return 1 if char_type == 1 else 2


# Decoding ----------------------------------------------------------------

def decode_fields(reader, layout, out):
    for kind, name in layout:
        if kind in ("u8", "u16", "u32", "s32"):
            out[name] = getattr(reader, kind)()
        elif kind.startswith("skip"):
            reader.take(int(kind[4:]))
        elif kind.startswith("bytes"):
            out[name] = reader.take(int(kind[5:]))
        elif kind == "text":
            char_type = reader.u8()
            length = reader.u16()
            out[name + "_type"] = char_type
            out[name] = reader.take(length * text_bytes_per_char(char_type))
        elif kind == "data16":
            out[name] = reader.take(reader.u16())
        elif kind == "level":
            vtype = reader.u8()
            out[name + "_type"] = vtype
            if vtype in VALUE_FORMATS:
                fmt = VALUE_FORMATS[vtype]
                out[name] = struct.unpack(fmt, reader.take(struct.calcsize(fmt)))[0]
            elif vtype == 0:
                out[name] = reader.u8()  # "any type" carries one zero byte
        elif kind == "codes":
            count = reader.u8()
            out[name] = reader.take(count)
        elif kind == "cstr":
            out[name] = reader.cstr()
        elif kind == "trailer":
            out[name + "_type"] = reader.u8()
            out[name] = reader.take(reader.u8())
        elif kind == "time":
            for field in TIME_FIELDS:
                out[field] = reader.u16()
        elif kind == "devinfo":
            # Without a record only the trailer follows: its length byte then
            # accounts for everything that is left.
            if reader.left() >= 2 and reader.data[reader.pos + 1] + 2 == reader.left():
                continue
            decode_fields(reader, DEVINFO_FIELDS, out)
        elif kind == "rest":
            out[name] = reader.rest()
        else:
            raise CodecError("layout kind %s" % kind)


def decode_header(payload):
    if len(payload) < HEADER_SIZE:
        raise CodecError("message of %d bytes is shorter than its header" % len(payload))
    fields = struct.unpack(">HHHHHHHBHH", payload[:HEADER_SIZE])
    keys = ("flags", "dst_system", "dst_device", "dst_port", "src_system", "src_device", "src_port", "hop",
            "id", "cmd")
    return dict(zip(keys, fields))


def decode_message(payload, direction="dm", layout_name=None):
    """Fields of one message; layout_name picks a layout the code alone does
    not tell (the coded form of Text0096_DM)."""
    out = decode_header(payload)
    if layout_name:
        code, layout = by_name(layout_name)
        if code != out["cmd"]:
            raise CodecError("command %04x is not %s" % (out["cmd"], layout_name))
        name = layout_name
    else:
        table = DM if direction == "dm" else MD
        if out["cmd"] not in table:
            raise CodecError("unknown command %04x" % out["cmd"])
        name, layout = table[out["cmd"]]
    out["name"] = name
    reader = Reader(payload[HEADER_SIZE:])
    decode_fields(reader, layout, out)
    if reader.left():
        raise CodecError("%d bytes after the data of %s" % (reader.left(), name))
    return out


def decode_frame(frame, direction="dm", layout_name=None):
    protocol, payload = split_frame(frame)
    out = {"protocol": protocol, "length": len(payload)}
    if protocol == 2:
        out.update(decode_message(payload, direction, layout_name))
    else:
        out["payload"] = payload
    return out


# Encoding ----------------------------------------------------------------

def encode_fields(layout, fields):
    out = bytearray()

    def num(name, default=0):
        return int(fields.get(name, default))

    def raw(name):
        value = fields.get(name, b"")
        return value if isinstance(value, (bytes, bytearray)) else bytes.fromhex(value)

    for kind, name in layout:
        if kind == "u8":
            out += struct.pack(">B", num(name))
        elif kind == "u16":
            out += struct.pack(">H", num(name))
        elif kind == "u32":
            out += struct.pack(">I", num(name))
        elif kind == "s32":
            out += struct.pack(">i", num(name))
        elif kind.startswith("skip"):
            out += bytes(int(kind[4:]))
        elif kind.startswith("bytes"):
            n = int(kind[5:])
            value = raw(name)
            if len(value) != n:
                value = (value + bytes(n))[:n]
            out += value
        elif kind == "text":
            char_type = num(name + "_type", 1)
            chars = raw(name)
            out += struct.pack(">BH", char_type, len(chars) // text_bytes_per_char(char_type)) + chars
        elif kind == "data16":
            data = raw(name)
            out += struct.pack(">H", len(data)) + data
        elif kind == "level":
            vtype = num(name + "_type", 0x10)
            out += bytes([vtype])
            if vtype in VALUE_FORMATS:
                value = float(fields[name]) if vtype in (0x4F, 0x8F) else int(fields[name])
                out += struct.pack(VALUE_FORMATS[vtype], value)
            elif vtype == 0:
                out += b"\0"
        elif kind == "codes":
            codes = raw(name)
            out += bytes([len(codes)]) + codes
        elif kind == "cstr":
            out += raw(name) + b"\0"
        elif kind == "trailer":
            addr = raw(name)
            out += bytes([num(name + "_type"), len(addr)]) + addr
        elif kind == "time":
            for field in TIME_FIELDS:
                out += struct.pack(">H", num(field))
        elif kind == "devinfo":
            if "object_id" in fields:
                out += encode_fields(DEVINFO_FIELDS, fields)
        elif kind == "rest":
            out += raw(name)
        else:
            raise CodecError("layout kind %s" % kind)
    return bytes(out)


def swap_digest(serial, device):
    """Digest of an address-swap request: MD5 over serial number and device."""
    return hashlib.md5(bytes(serial) + struct.pack(">H", device)).digest()


def encode_message(name, fields):
    code, layout = by_name(name)
    if name == "RequestDeviceAddressSwap" and "digest" not in fields:
        serial = fields.get("serial", b"")
        serial = serial if isinstance(serial, (bytes, bytearray)) else bytes.fromhex(serial)
        fields = dict(fields, digest=swap_digest(serial, int(fields["swap_device"])))
    num = lambda key, default: int(fields.get(key, default))
    header = struct.pack(">HHHHHHHBHH", num("flags", 0), num("dst_system", 0), num("dst_device", 0),
                         num("dst_port", 1), num("src_system", 0), num("src_device", 0), num("src_port", 1),
                         num("hop", 16), num("id", 0), code)
    return header + encode_fields(layout, fields)


# Authentication and the ciphered frames ------------------------------------
#
# The master challenges a device with four bytes; the device answers with
# MD5(challenge, Base64 user, Base64 password). Once the master allows
# ciphering, the key is MD5(challenge, user, password), and each protocol-4
# frame is RC4 from the keyed state with its four nonce bytes in place of the
# table's first four entries: every frame starts from the same state.

def auth_digest(challenge, user, password):
    return hashlib.md5(struct.pack(">I", challenge) + base64.b64encode(user) + base64.b64encode(password)).digest()


def auth_key(challenge, user, password):
    return hashlib.md5(struct.pack(">I", challenge) + user + password).digest()


def rc4_schedule(key):
    table = list(range(256))
    j = 0
    for i in range(256):
        j = (j + table[i] + key[i % len(key)]) & 0xFF
        table[i], table[j] = table[j], table[i]
    return table


def rc4_stream(table, data):
    table = list(table)
    i = j = 0
    out = bytearray()
    for byte in data:
        i = (i + 1) & 0xFF
        j = (j + table[i]) & 0xFF
        table[i], table[j] = table[j], table[i]
        out.append(byte ^ table[(table[i] + table[j]) & 0xFF])
    return bytes(out)


def rc4_frame(table, nonce, data):
    table = list(table)
    table[:len(nonce)] = list(nonce)
    return rc4_stream(table, data)


def p4_encrypt(inner, key, mode, nonce, system, device):
    """The protocol-4 frame around a whole plain Vorp frame."""
    if mode not in (1, 2):
        raise CodecError("mode %d" % mode)
    clear = struct.pack(">HHBB", system, device, mode, 4 if mode == 1 else 8) + bytes(nonce)
    if mode == 2:
        clear += inner[5:7] + inner[7:9]  # the inner frame's destination system and device
    return make_frame(4, clear + rc4_frame(rc4_schedule(key), nonce, inner))


def p4_decrypt(frame, key):
    """(inner frame, system, device, mode); raises on any defect."""
    protocol, payload = split_frame(frame)
    if protocol != 4 or len(payload) < 6:
        raise CodecError("not a protocol-4 frame")
    system, device, mode, extension = struct.unpack(">HHBB", payload[:6])
    clear = {1: 10, 2: 14}.get(mode)
    if clear is None or extension != clear - 6 or len(payload) < clear:
        raise CodecError("mode %d with extension %d" % (mode, extension))
    inner = rc4_frame(rc4_schedule(key), payload[6:10], payload[clear:])
    split_frame(inner)
    return inner, system, device, mode


# Discovery (protocol 3) ----------------------------------------------------

def rqt_decode(frame):
    protocol, payload = split_frame(frame)
    if protocol != 3:
        raise CodecError("not a discovery frame")
    reader = Reader(payload)
    out = {"type": reader.u16()}
    if out["type"] == 2:
        out["state"] = reader.u16()
        out["system"] = reader.u16()
        out["device"] = reader.u16()
        out["device_id"] = reader.u16()
        out["description"] = reader.cstr()
        out["name"] = reader.cstr()
        out["own_type"] = reader.u8()
        out["own"] = reader.take(reader.u8())
        out["master_type"] = reader.u8()
        out["master"] = reader.take(reader.u8())
        if reader.left():
            raise CodecError("%d bytes after the announcement" % reader.left())
    return out


def rqt_master(system, flags, addr_type, addr, texts=(b"Master", b"1.0")):
    payload = struct.pack(">HBBH", 1, 0, flags, system) + bytes(4)
    for text in texts:
        payload += text + b"\0"
    payload += bytes([addr_type, len(addr)]) + bytes(addr)
    return make_frame(3, payload)


def rqt_request(system, flags):
    return make_frame(3, struct.pack(">HHHH", 3, system, 0, flags))


def card_frame(b2, b3, data):
    body = bytes([b2, b3, len(data)]) + bytes(data)
    return bytes([0xA6, 0x02]) + body + bytes([(-sum(body)) & 0xFF])


# Line server ---------------------------------------------------------------

def format_value(value):
    if isinstance(value, (bytes, bytearray)):
        return value.hex() if value else "-"
    if isinstance(value, float):
        return repr(value)
    return str(value)


def parse_request(line):
    parts = line.split()
    if not parts:
        return None, {}
    fields = {}
    for token in parts[1:]:
        key, _, value = token.partition("=")
        fields[key] = "" if value == "-" else value
    return parts[0], fields


def answer(op, fields):
    if op == "frame":
        return {"frame": make_frame(int(fields["protocol"]), bytes.fromhex(fields.get("payload", "")))}
    if op == "encode":
        payload = encode_message(fields["cmd"], fields)
        return {"frame": make_frame(2, payload)}
    if op == "decode":
        return decode_frame(bytes.fromhex(fields["frame"]), fields.get("dir", "dm"), fields.get("as"))
    if op == "card":
        return {"frame": card_frame(int(fields["b2"]), int(fields["b3"]), bytes.fromhex(fields.get("data", "")))}
    if op == "md5":
        return {"digest": hashlib.md5(bytes.fromhex(fields.get("data", ""))).digest()}
    if op == "rc4":
        table = rc4_schedule(bytes.fromhex(fields["key"]))
        data = bytes.fromhex(fields.get("data", ""))
        if "nonce" in fields:
            return {"data": rc4_frame(table, bytes.fromhex(fields["nonce"]), data)}
        return {"data": rc4_stream(table, data)}
    if op == "auth":
        args = (int(fields["challenge"]), bytes.fromhex(fields.get("user", "")),
                bytes.fromhex(fields.get("password", "")))
        return {"digest": auth_digest(*args), "key": auth_key(*args)}
    if op == "p4-encrypt":
        return {"frame": p4_encrypt(bytes.fromhex(fields["frame"]), bytes.fromhex(fields["key"]),
                                    int(fields.get("mode", 1)), bytes.fromhex(fields["nonce"]),
                                    int(fields.get("system", 0)), int(fields.get("device", 0)))}
    if op == "p4-decrypt":
        inner, system, device, mode = p4_decrypt(bytes.fromhex(fields["frame"]), bytes.fromhex(fields["key"]))
        return {"frame": inner, "system": system, "device": device, "mode": mode}
    if op == "rqt-decode":
        return rqt_decode(bytes.fromhex(fields["frame"]))
    if op == "rqt-master":
        return {"frame": rqt_master(int(fields.get("system", 0)), int(fields.get("flags", 0)),
                                    int(fields.get("addr_type", 4)), bytes.fromhex(fields.get("addr", "")))}
    if op == "rqt-request":
        return {"frame": rqt_request(int(fields.get("system", 0)), int(fields.get("flags", 0)))}
    raise CodecError("unknown op %s" % op)


def wait_until(read_state, holds, fields):
    """The state once holds (state, fields) is true, read every 5 ms until
    the request's timeout (ms, 5000 by default) has passed."""
    end = time.monotonic() + int(fields.pop("timeout", 5000)) / 1000.0
    while True:
        state = read_state()
        if holds(state, fields):
            return state
        if time.monotonic() > end:
            raise CodecError("timed out waiting; state " + " ".join(
                "%s=%s" % (k, format_value(v)) for k, v in state.items()))
        time.sleep(0.005)


def serve(stdin, stdout, answer_op=None):
    """Answers request lines until "quit"; answer_op (op, fields) -> dict
    stands in for this module's own ops."""
    answer_op = answer_op or answer
    for line in stdin:
        op, fields = parse_request(line)
        if op is None:
            continue
        if op == "quit":
            break
        try:
            result = answer_op(op, fields)
            stdout.write("ok " + " ".join("%s=%s" % (k, format_value(v)) for k, v in result.items()) + "\n")
        except Exception as e:  # one bad request must not end the server
            stdout.write("error %s: %s\n" % (type(e).__name__, str(e).replace("\n", " ")))
        stdout.flush()


def main(argv):
    if len(argv) > 1 and argv[1] == "--serve":
        serve(sys.stdin, sys.stdout)
        return 0
    if len(argv) > 2 and argv[1] == "decode":
        try:
            for key, value in decode_frame(bytes.fromhex(argv[2]), argv[3] if len(argv) > 3 else "dm").items():
                print("%-16s %s" % (key, format_value(value)))
        except CodecError as e:
            print("error:", e)
            return 1
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
