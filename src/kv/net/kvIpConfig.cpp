/*
 * Reads one interface's addressing, derives broadcast addresses and restarts interfaces.
 * kvIpConfigGet gathers its record from uname, the interface file, two address requests to the
 * kernel and the default route; the address helpers share kvNetInterfaceAddress, which prepares
 * its request with kvNetIfreq. A restart reaches the system call proxy only when the network in
 * reach is the machine's own.
 */
#include "kv/net/kvIpConfig.h"

#include "kv/KvSystemCallProxyInterface.h"
#include "kv/kvLog.h"
#include "kv/net/RedHatNetworkFiles.h"
#include "kv/net/kvNetFile.h"
#include "kv/net/kvNetGuard.h"
#include "kv/net/kvNetRoute.h"
#include "kv/net/kvNetSocketFd.h"

#include <arpa/inet.h>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/utsname.h>
#include <vector>

namespace {

KvLogger* logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kv");
    return log;
}

void copyText(char* field, size_t size, const char* text)
{
    std::snprintf(field, size, "%s", text);
}

} // namespace

// Prepares a cleared request carrying only the name. The copy takes its length from the name, so
// the validity check must come first; the clearing supplies the terminating zero.
bool kvNetIfreq(ifreq& request, const char* interfaceName)
{
    std::memset(&request, 0, sizeof request);
    if (!kvNetInterfaceNameValid(interfaceName))
        return false;
    std::memcpy(request.ifr_name, interfaceName, std::strlen(interfaceName));
    return true;
}

// Returns -1 with errno set, to EINVAL for a refused name and otherwise by ioctl, and leaves the
// address untouched on failure.
int kvNetInterfaceAddress(int socket, unsigned long request, const char* interfaceName, in_addr* address)
{
    ifreq ifr;
    if (!kvNetIfreq(ifr, interfaceName)) {
        errno = EINVAL;
        return -1;
    }
    ifr.ifr_addr.sa_family = AF_INET;
    if (::ioctl(socket, request, &ifr) != 0)
        return -1;
    *address = reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr)->sin_addr;
    return 0;
}

// The text buffer must hold at least INET_ADDRSTRLEN bytes.
int GetIPAddr(in_addr* address, char* text, const char* interfaceName)
{
    assert(address && text && "sin_addr && ipStr");
    KvNetSocketFd sock;
    if (!sock.valid() || kvNetInterfaceAddress(sock.get(), SIOCGIFADDR, interfaceName, address) != 0)
        return -1;
    ::inet_ntop(AF_INET, address, text, INET_ADDRSTRLEN);
    return 0;
}

int kvIfAddrCheck(const char* interfaceName)
{
    // Null or empty means "eth0" here, while kvIfHasIpAddr passes the name on as given.
    if (!interfaceName || !*interfaceName)
        interfaceName = "eth0";
    KvNetSocketFd sock;
    in_addr address {};
    return sock.valid() && kvNetInterfaceAddress(sock.get(), SIOCGIFADDR, interfaceName, &address) == 0 ? 0 : -1;
}

int kvIfHasIpAddr(const char* interfaceName)
{
    in_addr address {};
    char text[INET_ADDRSTRLEN];
    return GetIPAddr(&address, text, interfaceName);
}

// The result lies in inet_ntoa's static buffer: the caller must not free it, and must copy it
// before the next inet_ntoa call.
char* CalculateBroadcast(const char* ipAddress, const char* netmask)
{
    assert(ipAddress && netmask && "ipAddr && netmask");
    in_addr ip {}, mask {};
    if (::inet_pton(AF_INET, ipAddress, &ip) != 1)
        ip.s_addr = 0;
    if (::inet_pton(AF_INET, netmask, &mask) != 1)
        mask.s_addr = 0;
    in_addr broadcast {};
    broadcast.s_addr = ip.s_addr | ~mask.s_addr;
    return ::inet_ntoa(broadcast);
}

void kvBroadcastAddressGet(char* out, const char* interfaceName)
{
    assert(out && "pAddress");
    IpConfig config {};
    // The output is written only if the whole configuration was read, so an unreadable interface
    // file also leaves it unchanged.
    if (kvIpConfigGet(&config, interfaceName, nullptr) == 0)
        copyText(out, INET_ADDRSTRLEN, CalculateBroadcast(config.ipAddress, config.netmask));
}

void SetSockAddr(sockaddr_in* address, in_addr ip, int port)
{
    assert(address && "sin");
    std::memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_addr = ip;
    // The port is stored as passed, without a byte-order conversion.
    address->sin_port = static_cast<in_port_t>(port);
}

// A failing source makes the result -1 but does not stop the others, so the record may be partly
// filled; fields of a failed source keep what the caller had in them.
int kvIpConfigGet(IpConfig* out, const char* interfaceName, NetworkFiles* files)
{
    if (!out)
        return -1;
    if (!files)
        files = RedHatNetworkFiles::defaultFiles();
    int r = 0;
    const char* name = interfaceName ? interfaceName : "(null)";

    utsname host {};
    if (::uname(&host) != 0) {
        kvLogError(logger(), "kvIpConfigGet: failed to get hostname");
        r = -1;
    } else {
        // Linux reports "(none)" as the node name while no host name is set.
        copyText(out->hostname, sizeof out->hostname,
            std::strcmp(host.nodename, "(none)") == 0 ? "localhost" : host.nodename);
    }

    std::vector<std::string> lines;
    if (kvNetReadLines(kvNetSysPath(files->getInterfaceFile(), interfaceName), lines)) {
        out->dhcp = 0;
        const char* key = files->getBootProtoKey();
        const char* value = files->getDhcpValue();
        // With the default files this is "BOOTPROTO=dhcp". Both parts must exist before a line is
        // compared, because an empty search text would be found in every line and report DHCP.
        std::string wanted = std::string(key ? key : "") + (value ? value : "");
        for (const std::string& line : lines)
            if (key && value && line.find(wanted) != std::string::npos)
                out->dhcp = 1;
    } else {
        r = -1;
    }

    KvNetSocketFd sock;
    in_addr address {};
    if (!sock.valid() || kvNetInterfaceAddress(sock.get(), SIOCGIFADDR, interfaceName, &address) != 0) {
        kvLogError(logger(), "kvIpConfigGet: failed to get ip addr for %s", name);
        r = -1;
    } else {
        ::inet_ntop(AF_INET, &address, out->ipAddress, sizeof out->ipAddress);
    }
    if (!sock.valid() || kvNetInterfaceAddress(sock.get(), SIOCGIFNETMASK, interfaceName, &address) != 0) {
        kvLogError(logger(), "kvIpConfigGet: failed to get mask for %s", name);
        r = -1;
    } else {
        ::inet_ntop(AF_INET, &address, out->netmask, sizeof out->netmask);
    }

    int metric = 0;
    char gateway[INET_ADDRSTRLEN];
    // Having no default route is no error: the gateway field stays as it was and the result does
    // not change.
    if (kvDefaultRouteGet(interfaceName, gateway, &metric) == 0)
        copyText(out->gateway, sizeof out->gateway, gateway);
    return r;
}

int kvIpConfigGetDefault(IpConfig* out)
{
    return kvIpConfigGet(out, "eth0", nullptr);
}

int kvIfRestart(const char* interfaceName)
{
    if (!kvNetInterfaceNameValid(interfaceName)) {
        kvLogError(logger(), "kvIfRestart: refused interface name [%s]", interfaceName ? interfaceName : "(null)");
        return -1;
    }
    // Outside the machine's own network the commands are only recorded, and the call counts as a
    // success.
    if (kvNetReach(CLONE_NEWNET) != KvNetReach::Machine) {
        kvNetRecord(std::string("ifdown ") + interfaceName + "; ifup " + interfaceName);
        return 0;
    }
    return KvSystemCallProxyInterface::getInstance()->ifRestart(interfaceName) == -1 ? -1 : 0;
}
