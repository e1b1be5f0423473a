// An interface's state in the words of the panel's interface tool
// ("ifconfig <name>" of the board's BusyBox): the link line, the IPv4
// address, the flags, the counters and a closing empty line, each counter
// where the tool puts it. Read from the kernel of the calling thread's
// network namespace by requests alone, with no shell and no child process.
#pragma once

#include <string>

// Empty for a name that is no interface here.
std::string kvInterfaceReport(const char* interfaceName);
