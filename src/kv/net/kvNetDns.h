// The resolver file "/etc/resolv.conf" (a system path): its name servers and
// search domain, read and written whole.
#pragma once

#include <cstdint>

struct DnsConfig {
    char domain[68];
    int32_t count; // name servers; only the first three are stored
    char dns1[128];
    char dns2[128];
    char dns3[128];
};

// 0, or -1 when the file cannot be read. Words longer than a field are cut.
int kvDnsConfigGet(DnsConfig* out);

// Rewrites the file as "nameserver" lines for the first min(count, 3)
// servers and one "search" line. 0, or -1 when it cannot be written or a value
// holds a blank or a control character (it would become lines of its own).
int kvDnsConfigSet(const DnsConfig* settings);
