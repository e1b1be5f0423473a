// How the network unit reaches the machine, and how it is kept from reaching
// the wrong one.
//
// On the panel (no system root) commands go to the system-call helper and the
// unit's own requests (addresses, routes, host name, signals to DHCP clients)
// act on the panel's network. Under a system root (tests, the demo) a change
// acts only when the calling thread runs in a network (for the host name: UTS)
// namespace other than the machine's (process 1's, or where that cannot be
// seen the one this process started in), or in one that "ip netns" made:
// that is one a test made for itself;
// there the commands also run in this process, because the helper lives in
// the machine's namespace and would act on the wrong network. In the machine's
// own namespace a change is recorded in the system root's
// "/var/log/hostActions.log" and reported as done.
//
// Every name that joins a command or a path is checked first: interface names
// are 1 to 15 of [A-Za-z0-9_.:-], not starting with '-' and not "." or "..";
// other words from outside join shell lines only through kvShellQuote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class KvNetReach {
    Machine, // no system root: the panel's own network
    Namespace, // a system root and a namespace of the caller's own
    Held, // a system root and the machine's namespace: record, do not act
};

// nsType: CLONE_NEWNET for addresses, routes and clients; CLONE_NEWUTS for the
// host name.
KvNetReach kvNetReach(int nsType);

// True when the change may be made now; false when it was recorded ("what"
// names it), and the caller then reports it as done.
bool kvNetMayChange(int nsType, std::string_view what);

// Records a change that is not made ("what" names it).
void kvNetRecord(std::string_view what);

bool kvNetInterfaceNameValid(const char* interfaceName);

// The words quoted (kvShellQuote) and joined by blanks.
std::string kvNetShellLine(const std::vector<std::string>& words);

// Runs a shell line and waits at most timeoutSeconds; the result as the
// system-call helper reports it (the shell's status; -1 when it could not be
// run). A line that changes the network is held back (recorded, 0) in the
// machine's namespace under a system root.
int kvNetShell(const std::string& line, long timeoutSeconds, bool changesNetwork);

// Runs a command without a shell (words split at blanks), its output going
// to outputFd line by line as the helper's no-shell request writes it.
int kvNetNoShell(const std::string& command, int timeoutSeconds, int outputFd);

// Runs argv here (argv[0] a full path; standard input and output the null
// device) and waits for it, at most timeoutSeconds when that is 1 or more.
// The wait status; -1 when it could not be started, waited for, or timed out
// (it is then killed).
int kvNetRunHere(const std::vector<std::string>& argv, int timeoutSeconds);
