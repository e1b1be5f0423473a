#!/usr/bin/python3
"""A scripted stand-in for the BlueZ 4 daemon on a private bus.

  bluez.py BUS_ADDRESS

Owns "org.bluez" and serves the manager "/", adapters, devices with their
"org.bluez.Input" and "org.bluez.Headset" interfaces, and the telephony
extension "/org/bluez/qel". Every method call it receives is written to
standard output as "CALL <interface>.<member> <arguments>"; "ready" once
the name is owned. Standard input scripts it, one command a line:

  adapter NAME [ADDRESS]        add an adapter (AdapterAdded; the first is default)
  remove-adapter NAME           AdapterRemoved
  default NAME                  make it default (DefaultAdapterChanged)
  signal-default PATH           DefaultAdapterChanged with any path
  device NAME ADDR ICON NAME [paired] [connected]   a device the adapter knows
  found NAME ADDR ICON DEVNAME|- [paired]   DeviceFound ("-": without a Name)
  disappeared NAME ADDR         DeviceDisappeared
  prop ADDR IFACE KEY bool|uint16 VALUE   PropertyChanged on the device
  pin ADDR                      ask the registered agent for a PIN
  stranger-pin ADDR             the same from another connection than BlueZ's
  confirm ADDR                  ask the registered agent to confirm
  passkey ADDR                  ask the registered agent for a passkey
  authorize ADDR                ask the registered agent to authorise a service
  ag SIGNAL                     a signal of "org.bluez.TelephonyQEL"
  fail METHOD                   the next call of METHOD answers an error
  quit
Agent answers are written as "AGENT <method> <ADDR> ok <value>" or
"AGENT <method> <ADDR> error <name>".
"""
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BLUEZ = "org.bluez"
failures = set()


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def show(args):
    return " ".join(str(a) for a in args)


def check_failure(member):
    if member in failures:
        failures.discard(member)
        raise dbus.exceptions.DBusException("scripted failure", name="org.bluez.Error.Failed")


class InputPart(dbus.service.Object):
    @dbus.service.method("org.bluez.Input", in_signature="", out_signature="")
    def Connect(self):
        say("CALL org.bluez.Input.Connect " + self.props["Address"])


class HeadsetPart(dbus.service.Object):
    @dbus.service.method("org.bluez.Headset", in_signature="", out_signature="")
    def Connect(self):
        say("CALL org.bluez.Headset.Connect " + self.props["Address"])


class Device(InputPart, HeadsetPart):
    def __init__(self, bus, adapter, address, icon, name, paired=False, connected=False):
        self.path = adapter.path + "/dev_" + address.replace(":", "_")
        dbus.service.Object.__init__(self, bus, self.path)
        self.bus = bus
        self.props = {"Address": address, "Icon": icon, "Paired": dbus.Boolean(paired),
                      "Connected": dbus.Boolean(connected), "Trusted": dbus.Boolean(False)}
        if name is not None:
            self.props["Name"] = name
        self.adapter = adapter

    @dbus.service.method("org.bluez.Device", in_signature="", out_signature="a{sv}")
    def GetProperties(self):
        say("CALL org.bluez.Device.GetProperties " + self.props["Address"])
        check_failure("GetProperties")
        return dbus.Dictionary(self.props, signature="sv")

    @dbus.service.method("org.bluez.Device", in_signature="sv", out_signature="")
    def SetProperty(self, key, value):
        say("CALL org.bluez.Device.SetProperty %s %s %s" % (self.props["Address"], key, bool(value)))
        self.props[key] = value

    @dbus.service.method("org.bluez.Device", in_signature="", out_signature="")
    def Disconnect(self):
        say("CALL org.bluez.Device.Disconnect " + self.props["Address"])

    # The three interfaces share the signal's name: sent by hand.
    def property_changed(self, interface, key, value):
        message = dbus.lowlevel.SignalMessage(self.path, interface, "PropertyChanged")
        message.append(key, value, signature="sv")
        self.bus.send_message(message)


class Adapter(dbus.service.Object):
    def __init__(self, bus, name, address):
        self.path = "/org/bluez/" + name
        dbus.service.Object.__init__(self, bus, self.path)
        self.bus = bus
        self.address = address
        self.devices = {}
        self.agent = None

    def add(self, device):
        self.devices[device.props["Address"]] = device

    @dbus.service.method("org.bluez.Adapter", in_signature="os", out_signature="", sender_keyword="sender")
    def RegisterAgent(self, agent, capability, sender=None):
        say("CALL org.bluez.Adapter.RegisterAgent %s %s %s" % (self.path, agent, capability))
        self.agent = (sender, agent)

    @dbus.service.method("org.bluez.Adapter", in_signature="", out_signature="ao")
    def ListDevices(self):
        say("CALL org.bluez.Adapter.ListDevices " + self.path)
        check_failure("ListDevices")
        return dbus.Array([dbus.ObjectPath(d.path) for d in self.devices.values()], signature="o")

    @dbus.service.method("org.bluez.Adapter", in_signature="", out_signature="")
    def StartDiscovery(self):
        say("CALL org.bluez.Adapter.StartDiscovery " + self.path)

    @dbus.service.method("org.bluez.Adapter", in_signature="", out_signature="")
    def StopDiscovery(self):
        say("CALL org.bluez.Adapter.StopDiscovery " + self.path)

    @dbus.service.method("org.bluez.Adapter", in_signature="s", out_signature="o")
    def CreateDevice(self, address):
        say("CALL org.bluez.Adapter.CreateDevice " + address)
        check_failure("CreateDevice")
        found = self.found.get(address) if hasattr(self, "found") else None
        icon, name = found if found else ("unknown", "Unknown")
        device = Device(self.bus, self, address, icon, name)
        self.add(device)
        return dbus.ObjectPath(device.path)

    @dbus.service.method("org.bluez.Adapter", in_signature="sos", out_signature="")
    def CreatePairedDevice(self, address, agent, capability):
        say("CALL org.bluez.Adapter.CreatePairedDevice %s %s %s" % (address, agent, capability))

    @dbus.service.method("org.bluez.Adapter", in_signature="o", out_signature="")
    def RemoveDevice(self, path):
        say("CALL org.bluez.Adapter.RemoveDevice " + path)
        for address, device in list(self.devices.items()):
            if device.path == path:
                del self.devices[address]
                device.remove_from_connection()
                self.DeviceRemoved(dbus.ObjectPath(path))

    @dbus.service.method("org.bluez.Adapter", in_signature="sv", out_signature="")
    def SetProperty(self, key, value):
        say("CALL org.bluez.Adapter.SetProperty %s %s %s" % (self.path, key, bool(value)))

    @dbus.service.method("org.bluez.Adapter", in_signature="", out_signature="a{sv}")
    def GetProperties(self):
        say("CALL org.bluez.Adapter.GetProperties " + self.path)
        return dbus.Dictionary({"Address": self.address}, signature="sv")

    @dbus.service.signal("org.bluez.Adapter", signature="o")
    def DeviceRemoved(self, path):
        pass

    @dbus.service.signal("org.bluez.Adapter", signature="sa{sv}")
    def DeviceFound(self, address, props):
        pass

    @dbus.service.signal("org.bluez.Adapter", signature="s")
    def DeviceDisappeared(self, address):
        pass


class Manager(dbus.service.Object):
    def __init__(self, bus):
        dbus.service.Object.__init__(self, bus, "/")
        self.adapters = {}
        self.default = None

    @dbus.service.method("org.bluez.Manager", in_signature="", out_signature="o")
    def DefaultAdapter(self):
        say("CALL org.bluez.Manager.DefaultAdapter")
        if self.default is None:
            raise dbus.exceptions.DBusException("No such adapter", name="org.bluez.Error.NoSuchAdapter")
        return dbus.ObjectPath(self.default.path)

    @dbus.service.signal("org.bluez.Manager", signature="o")
    def AdapterAdded(self, path):
        pass

    @dbus.service.signal("org.bluez.Manager", signature="o")
    def AdapterRemoved(self, path):
        pass

    @dbus.service.signal("org.bluez.Manager", signature="o")
    def DefaultAdapterChanged(self, path):
        pass


class Telephony(dbus.service.Object):
    def __init__(self, bus):
        dbus.service.Object.__init__(self, bus, "/org/bluez/qel")

    @dbus.service.method("org.bluez.TelephonyQEL", in_signature="s", out_signature="")
    def IncomingCall(self, caller):
        say("CALL org.bluez.TelephonyQEL.IncomingCall " + caller)

    @dbus.service.method("org.bluez.TelephonyQEL", in_signature="s", out_signature="")
    def OutgoingCall(self, callee):
        say("CALL org.bluez.TelephonyQEL.OutgoingCall " + callee)

    @dbus.service.method("org.bluez.TelephonyQEL", in_signature="", out_signature="")
    def CancelCall(self):
        say("CALL org.bluez.TelephonyQEL.CancelCall")

    @dbus.service.method("org.bluez.TelephonyQEL", in_signature="", out_signature="")
    def CallAnswered(self):
        say("CALL org.bluez.TelephonyQEL.CallAnswered")

    @dbus.service.signal("org.bluez.TelephonyQEL", signature="")
    def VoiceDial(self):
        pass

    @dbus.service.signal("org.bluez.TelephonyQEL", signature="")
    def CallAnswer(self):
        pass

    @dbus.service.signal("org.bluez.TelephonyQEL", signature="")
    def CallTerminated(self):
        pass

    @dbus.service.signal("org.bluez.TelephonyQEL", signature="")
    def CallMuted(self):
        pass

    @dbus.service.signal("org.bluez.TelephonyQEL", signature="")
    def LastNumRedialReq(self):
        pass


class Daemon:
    def __init__(self, bus):
        self.bus = bus
        self.manager = Manager(bus)
        self.telephony = Telephony(bus)

    def device(self, address):
        for adapter in self.manager.adapters.values():
            if address in adapter.devices:
                return adapter, adapter.devices[address]
        raise KeyError(address)

    def agent_call(self, method, address, *args, bus=None):
        adapter, device = self.device(address)
        sender, path = adapter.agent
        agent = dbus.Interface((bus or self.bus).get_object(sender, path), "org.bluez.Agent")

        def done(*value):
            say("AGENT %s %s ok %s" % (method, address, show(value)))

        def failed(error):
            say("AGENT %s %s error %s" % (method, address, error.get_dbus_name()))

        getattr(agent, method)(dbus.ObjectPath(device.path), *args, reply_handler=done, error_handler=failed,
                               timeout=60)

    def command(self, words):
        what = words[0]
        adapters = self.manager.adapters
        if what == "adapter":
            address = words[2] if len(words) > 2 else "00:11:22:33:44:55"
            adapter = Adapter(self.bus, words[1], address)
            adapters[words[1]] = adapter
            if self.manager.default is None:
                self.manager.default = adapter
            self.manager.AdapterAdded(dbus.ObjectPath(adapter.path))
        elif what == "remove-adapter":
            adapter = adapters.pop(words[1])
            if self.manager.default is adapter:
                self.manager.default = None
            adapter.remove_from_connection()
            self.manager.AdapterRemoved(dbus.ObjectPath(adapter.path))
        elif what == "default":
            self.manager.default = adapters[words[1]]
            self.manager.DefaultAdapterChanged(dbus.ObjectPath(self.manager.default.path))
        elif what == "signal-default":
            self.manager.DefaultAdapterChanged(dbus.ObjectPath(words[1]))
        elif what == "device":
            adapter = adapters[words[1]]
            flags = words[5:]
            adapter.add(Device(self.bus, adapter, words[2], words[3], words[4], "paired" in flags,
                               "connected" in flags))
        elif what == "found":
            adapter = adapters[words[1]]
            props = {"Address": words[2], "Icon": words[3], "Paired": dbus.Boolean("paired" in words[5:])}
            if words[4] != "-":
                props["Name"] = words[4]
            if not hasattr(adapter, "found"):
                adapter.found = {}
            adapter.found[words[2]] = (words[3], words[4] if words[4] != "-" else None)
            adapter.DeviceFound(words[2], dbus.Dictionary(props, signature="sv"))
        elif what == "disappeared":
            adapters[words[1]].DeviceDisappeared(words[2])
        elif what == "prop":
            _, device = self.device(words[1])
            value = dbus.Boolean(words[5] == "true") if words[4] == "bool" else dbus.UInt16(int(words[5]))
            if words[2] == "org.bluez.Device":
                device.props[words[3]] = value
            device.property_changed(words[2], words[3], value)
        elif what == "pin":
            self.agent_call("RequestPinCode", words[1])
        elif what == "stranger-pin":
            if not hasattr(self, "stranger"):
                self.stranger = dbus.bus.BusConnection(sys.argv[1])
            self.agent_call("RequestPinCode", words[1], bus=self.stranger)
        elif what == "confirm":
            self.agent_call("RequestConfirmation", words[1], dbus.UInt32(123456))
        elif what == "passkey":
            self.agent_call("RequestPasskey", words[1])
        elif what == "authorize":
            self.agent_call("Authorize", words[1], "00001124-0000-1000-8000-00805f9b34fb")
        elif what == "ag":
            getattr(self.telephony, words[1])()
        elif what == "fail":
            failures.add(words[1])
        elif what == "quit":
            loop.quit()
        say("done " + what)


def on_input(source, condition, daemon):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    if words:
        try:
            daemon.command(words)
        except Exception as error:  # a bad script line is the test's fault: say so, go on
            say("error %s: %r" % (line.strip(), error))
    return True


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    name = dbus.service.BusName(BLUEZ, bus)
    daemon = Daemon(bus)
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input, daemon)
    say("ready")
    loop.run()
    del name


loop = GLib.MainLoop()
if __name__ == "__main__":
    main()
