#include "kv/net/kvNetDns.h"

#include "kv/kvLog.h"
#include "kv/kvSysRoot.h"
#include "kv/net/kvNetFile.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

KvLogger* logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kv");
    return log;
}

bool oneWord(const char* text, size_t size)
{
    for (size_t i = 0; i < size && text[i]; ++i)
        if (static_cast<unsigned char>(text[i]) <= ' ' || text[i] == 0x7f)
            return false;
    return true;
}

} // namespace

int kvDnsConfigGet(DnsConfig* out)
{
    std::vector<std::string> lines;
    if (!out || !kvNetReadLines(kvSysPath("/etc/resolv.conf"), lines))
        return -1;
    out->count = 0;
    char* servers[3] = { out->dns1, out->dns2, out->dns3 };
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string first, second;
        in >> first >> second;
        if (first == "domain" || first == "search") {
            std::snprintf(out->domain, sizeof out->domain, "%s", second.c_str());
        } else if (first == "nameserver") {
            if (out->count < 3)
                std::snprintf(servers[out->count], sizeof out->dns1, "%s", second.c_str());
            ++out->count;
        }
    }
    return 0;
}

int kvDnsConfigSet(const DnsConfig* settings)
{
    if (!settings)
        return -1;
    const char* servers[3] = { settings->dns1, settings->dns2, settings->dns3 };
    std::vector<std::string> lines;
    for (int i = 0; i < settings->count && i < 3; ++i) {
        // A cleared entry is no server: an empty "nameserver" line would be.
        if (servers[i][0] == '\0')
            continue;
        if (!oneWord(servers[i], sizeof settings->dns1)) {
            kvLogError(logger(), "kvDnsConfigSet: ERROR refused name server %d: not one word", i + 1);
            return -1;
        }
        lines.push_back("nameserver " + std::string(servers[i], strnlen(servers[i], sizeof settings->dns1)));
    }
    if (!oneWord(settings->domain, sizeof settings->domain)) {
        kvLogError(logger(), "kvDnsConfigSet: ERROR refused search domain: not one word");
        return -1;
    }
    lines.push_back("search " + std::string(settings->domain, strnlen(settings->domain, sizeof settings->domain)));
    if (!kvNetWriteLines(kvSysPath("/etc/resolv.conf"), lines)) {
        kvLogError(logger(), "kvDnsConfigSet: cannot write %s", kvSysPath("/etc/resolv.conf").c_str());
        return -1;
    }
    return 0;
}
