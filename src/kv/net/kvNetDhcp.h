// The DHCP client of an interface: its process, a lease renewal, a stop.
//
// A client is found in the process table ("/proc", a system path): the first
// process (lowest id) whose program name contains the client pattern ("dhcpc":
// udhcpc, dhcpcd) and one of whose arguments is the interface name, or ends
// in "=" + the name, or is "-i" + the name. Process ids read from pid files
// must be positive decimal numbers; anything else (a negative id would signal
// a whole process group) is refused. Signals go through kvNetGuard.h.
#pragma once

// The process id of the DHCP client serving the interface; 0 when none.
int kvDhcpGetPid(const char* interfaceName);

// Signals the interface's udhcpc (pid file "/var/udhcpc-eth0.pid" after the
// path rule) to renew its lease. Always 0.
int kvDhcpRenew(const char* interfaceName);

// Stops the interface's dhcpcd: the process id from pidFile (path rule), or
// from the process table when the file cannot be read, gets SIGTERM; the pid
// file is removed in every case. 0 when the signal was delivered, else -1.
int kvDhcpcdStop(const char* pidFile, const char* interfaceName);

// Runs "/sbin/dhcpcd -k" and waits for it; 1 when it could not be started or
// waited for, else 0.
int kvDhcpcdKill();

// The first process whose program name contains pattern and whose arguments
// name the interface (see above); 0 when none.
int kvNetFindClient(const char* pattern, const char* interfaceName);
