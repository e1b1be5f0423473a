"""What a panel sends its master, one line of text a message, for a person
watching the link (the demo's terminal): pushes and releases, channel
states, levels, strings, commands and custom events. Messages of the link's
own housekeeping (registration, acknowledgements, time) give no line.

Text from the panel is shown with every character a terminal would act on
(escapes, controls) written as \\xNN or \\uNNNN, so that a string cannot move
the cursor or clear the screen it is shown on.
"""

CHANNELS = {
    "InputChannelON_DM": ("push", "on"),
    "InputChannelOFF_DM": ("push", "off"),
    "OutputChannelON_DM": ("feedback", "on"),
    "OutputChannelOFF_DM": ("feedback", "off"),
    "InputOutputChannelON_DM": ("push and feedback", "on"),
    "InputOutputChannelOFF_DM": ("push and feedback", "off"),
}


def shown(text):
    out = []
    for char in text:
        code = ord(char)
        if char == "\\":
            out.append("\\\\")
        elif char.isprintable():
            out.append(char)
        elif code < 0x100:
            out.append("\\x%02x" % code)
        else:
            out.append("\\u%04x" % code)
    return "".join(out)


def text_of(msg, key="text"):
    """A message's text field: one byte a character for type 1, two bytes
    (big-endian) otherwise."""
    raw = bytes(msg.get(key, b""))
    if msg.get(key + "_type", 1) == 1:
        return shown(raw.decode("latin-1"))
    return shown(raw.decode("utf-16-be", errors="replace"))


def describe(name, msg):
    """The line for one decoded device-to-master message named name (the
    codec's name: a message's own fields may hold a "name"), or None."""
    if name in CHANNELS:
        kind, state = CHANNELS[name]
        return "%s port %d channel %d %s" % (kind, msg["port"], msg["channel"], state)
    if name == "LevelValue_DM":
        return "level port %d level %d value %s" % (msg["port"], msg["level"], msg.get("value", "-"))
    if name == "String_DM":
        return "string port %d: %s" % (msg["port"], text_of(msg))
    if name == "Command_DM":
        return "command port %d: %s" % (msg["port"], text_of(msg))
    if name == "Custom_DM":
        line = "custom event port %d address %d type %d flag %d values %d %d %d" % (
            msg["port"], msg["event_address"], msg["event_type"], msg["event_flag"], msg["value1"], msg["value2"],
            msg["value3"])
        text = text_of(msg)
        if text:
            line += " text: " + text
        if msg.get("data"):
            line += " data: " + bytes(msg["data"]).hex()
        return line
    return None
