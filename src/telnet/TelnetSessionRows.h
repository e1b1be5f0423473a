// What the rows of the console's command table run: the conditions under
// which a row exists or is listed, and the handlers, each returning what
// processCommand returns for its line (1 handled, 2 not supported here, -1
// not this row's after all). A handler that only hands its argument, or
// nothing, to a method of the session is the template of that method.
#pragma once

#include "telnet/TelnetHost.h"
#include "telnet/TelnetSession.h"

struct TelnetSession::Rows {
    using S = TelnetSession;
    using L = TelnetCommandLine;

    // The session's method with the line's argument.
    template <int (S::*Method)(char*)> static int with(S& s, const L& c) { return (s.*Method)(c.args); }
    // The session's method without one.
    template <int (S::*Method)()> static int bare(S& s, const L&) { return (s.*Method)(); }

    // Conditions: what the panel has, as its host tells.
    template <bool (TelnetHost::*Capability)()> static bool hostCan(S& s)
    {
        return s.host() && (s.host()->*Capability)();
    }
    static bool audited(S& s);
    static bool debugOpen(S& s);
    static bool superuser(S& s);

    // Handlers.
    static int help(S& s, const L&);
    static int diskFree(S& s, const L&);
    static int serialNumber(S& s, const L&);
    static int config(S& s, const L& c);
    static int dnsDeprecated(S& s, const L&);
    static int exitDeprecated(S& s, const L&);
    static int memory(S& s, const L&);
    static int msgOn(S& s, const L& c);
    static int msgOff(S& s, const L&);
    static int echoOn(S& s, const L&);
    static int echoOff(S& s, const L&);
    static int notSupported(S& s, const L&);
    static int ping(S& s, const L& c);
    static int reboot(S& s, const L&);
    static int restart(S& s, const L&);
    static int accepted(S& s, const L&);
    static int setup(S& s, const L&);
    static int cache(S& s, const L&);
    static int superuserLevel(S& s, const L& c);
    static int shell(S& s, const L& c);
    static int wlanRestarts(S& s, const L&);
    static int motionBeepOn(S& s, const L&);
    static int motionBeepOff(S& s, const L&);
    static int sensors(S& s, const L& c);
    static int lightCal(S& s, const L& c);
    static int version(S& s, const L&);
    static int exitConsole(S& s, const L&);
    static int zeroConfEnable(S& s, const L&);
    static int zeroConfDisable(S& s, const L&);
    static int zeroConfState(S& s, const L&);
    static int maintain(S& s, const L& c);
    static int cleanDisk(S& s, const L& c);
    static int debugFlags(S& s, const L& c);
    static int hello(S& s, const L&);
    static int profile(S& s, const L& c);

private:
    // The beep on motion, through the setup pages; no reply.
    static int motionBeep(S& s, bool on);
    static int switchZeroConf(S& s, bool on);
    // The restart and the reboot: lock the console again first.
    static bool leave(S& s, const char* notice);
};
