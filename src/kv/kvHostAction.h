// Host safety. The program runs as root on the panel, where it sets the clock,
// brings interfaces up and down, loads keymaps and reboots. Under a system
// root (kvSysRootActive: tests, the demo) it must not do any of that to the
// machine it runs on: such actions are recorded, one line each, in the system
// root's "/var/log/hostActions.log" and reported as done.
//
// kvHostCommandChangesMachine judges a shell line by a deny-by-default rule:
// a line is harmless only when every command in it is known to read only
// (test, echo, cat, grep, ping, "ip addr show", ...) or writes only inside the
// system root; anything else (reboot, mount, hwclock, ifup, loadkeys, the
// panel's own tools, writes to /proc/sys, /etc or /dev, substitutions the
// check cannot follow) counts as changing the machine.
#pragma once

#include <string_view>

inline constexpr const char* c_kvHostActionLog = "/var/log/hostActions.log";

// True when running the shell line (or argument line, words split at blanks)
// could change the machine outside the system root. Without a system root
// nothing is held back, and the result is false.
bool kvHostCommandChangesMachine(std::string_view line);

// Appends "<time stamp> <what>" to the record. 0, or -1 when it cannot be
// written.
int kvHostActionRecord(std::string_view what);

// Flushes the file systems' buffers to disk (sync) on the panel, before a
// restart or a firmware write. Under a system root the machine's disks are
// not ours and nothing is done.
void kvHostSyncFileSystems();
