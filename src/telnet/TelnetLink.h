// What the console asks of the control link: once "set zigbee" has stored
// new mesh settings, the link's mesh transport takes them up. The program
// installs one over the link manager at start-up; without one the settings
// wait for the next start. Asked from a session thread.
#pragma once

class TelnetLink {
public:
    virtual ~TelnetLink() = default;

    // The installed link, or one that does nothing; never null.
    static TelnetLink* get();
    // Not owned; null restores the one that does nothing.
    static void set(TelnetLink* link);

    virtual void meshSettingsChanged() { }
};
