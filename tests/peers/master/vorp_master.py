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
    is told to confirm swaps.

Only the low byte of the flags carries flag bits: the sending transport
writes its header version into the high byte.

Line server (--serve), as vorp_codec.py's, with these ops besides the codec's:

  master-reset [system=N] [assign=N] [confirm_swap=0|1]
                                    -> ok
  master-feed frame=HEX             -> ok replies=HEX,HEX phase=.. device=..
  master-send cmd=NAME [fields]     -> ok frame=HEX   (master to device; the
                                       header defaults to the master's system,
                                       device 0, port 1, to the registered
                                       device, and a fresh message id)
  master-state                      -> ok phase=.. device=.. registrations=N
                                       offline=N log=rx:NAME,tx:NAME,...
                                       params=NAME:k=v/...,...
"""

import sys

import vorp_codec as codec

ACK_REQUESTED = 0x0010
ONE_ATTEMPT = 0x0002
PARAMETRIC = ("PortCount_DM", "ChannelCount_DM", "LevelCount_DM", "LevelType_DM", "StringSize_DM",
              "CommandSize_DM")


class Master:
    def __init__(self, system=1, assign=10, confirm_swap=False):
        self.system = system
        self.assign = assign
        self.confirm_swap = confirm_swap
        self.phase = "idle"
        self.device = 0
        self.registrations = 0
        self.offline = 0
        self.next_id = 0x4000
        self.log = []
        self.params = []

    def new_id(self):
        self.next_id = (self.next_id + 1) & 0xFFFF or 1
        return self.next_id

    def message(self, name, **fields):
        """A frame from the master to the registered device."""
        header = {"flags": 0, "dst_system": self.system, "dst_device": self.device, "dst_port": 1,
                  "src_system": self.system, "src_device": 0, "src_port": 1, "hop": 16, "id": self.new_id()}
        header.update(fields)
        self.log.append("tx:" + name)
        return codec.make_frame(2, codec.encode_message(name, header))

    def acknowledge(self, msg):
        return self.message("Acknowledge", id=msg["id"], dst_system=msg["src_system"], dst_device=msg["src_device"],
                            dst_port=msg["src_port"])

    def feed(self, frame):
        """The master's answers to one frame from the device."""
        msg = codec.decode_frame(frame, "dm")
        # Not msg["name"]: the device-information record has a field of that name.
        name = codec.DM[msg["cmd"]][0]
        flags = msg["flags"] & 0xFF
        self.log.append("rx:" + name)
        replies = []
        if name == "DeviceInfo_DM":
            if msg.get("device_id", 1) == 0:
                self.offline += 1
                self.phase = "offline"
            elif flags & ONE_ATTEMPT and flags & ACK_REQUESTED:
                self.registrations += 1
                self.device = msg["src_device"]
                self.params = []
                self.phase = "device-info"
        elif name in PARAMETRIC:
            self.params.append(name + ":" + "/".join(
                "%s=%s" % (k, codec.format_value(msg[k])) for k in ("port", "count", "level", "types", "size")
                if k in msg))
        elif name == "DynamicAddressRequest_DM":
            self.phase = "assigning"
            replies.append(self.message("DynamicAddress_MD", dst_device=msg["src_device"], device=self.assign))
        elif name == "RequestDeviceAddressSwap" and self.confirm_swap:
            replies.append(self.message("AddressSwapComplete_MD", dst_device=msg["src_device"], flags=0x0008))
        if flags & ACK_REQUESTED:
            replies.append(self.acknowledge(msg))
            if name == "ParametricInfoEnd_DM" and self.phase == "device-info":
                self.phase = "online"
        return replies


MASTER = Master()


def answer(op, fields):
    global MASTER
    if op == "master-reset":
        MASTER = Master(int(fields.get("system", 1)), int(fields.get("assign", 10)),
                        fields.get("confirm_swap", "0") == "1")
        return {}
    if op == "master-feed":
        replies = MASTER.feed(bytes.fromhex(fields["frame"]))
        return {"replies": ",".join(r.hex() for r in replies) or "-", "phase": MASTER.phase,
                "device": MASTER.device}
    if op == "master-send":
        name = fields.pop("cmd")
        return {"frame": MASTER.message(name, **fields)}
    if op == "master-state":
        return {"phase": MASTER.phase, "device": MASTER.device, "registrations": MASTER.registrations,
                "offline": MASTER.offline, "log": ",".join(MASTER.log) or "-",
                "params": ",".join(MASTER.params) or "-"}
    return codec.answer(op, fields)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--serve":
        codec.serve(sys.stdin, sys.stdout, answer)
        sys.exit(0)
    print(__doc__)
    sys.exit(2)
