// The stored (not the running) settings of an interface, as its files hold
// them, for the setup pages' DHCP audit and the telnet command line.
#pragma once

#include "kv/net/IpConfig.h"

class NetworkFiles;

// Address, netmask and gateway from the interface file (the gateway from the
// network file when the interface file has none), the host name from the
// network file. A missing key leaves its field empty; dhcp is not touched.
// -1 for null files, a boot protocol of "STATIC" (upper case), a value too
// long for its field, or a host name that cannot be read.
int kvIpConfigFileRead(IpConfig* out, const char* interfaceName, NetworkFiles* files);
