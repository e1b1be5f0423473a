#include "kv/net/kvNetRoute.h"

#include "kv/kvLog.h"
#include "kv/kvSysRoot.h"
#include "kv/net/kvNetFile.h"
#include "kv/net/kvNetGuard.h"
#include "kv/net/kvNetSocketFd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <net/route.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <vector>

namespace {

KvLogger* logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kv");
    return log;
}

bool hexWord(const std::string& word, unsigned long* value)
{
    char* end = nullptr;
    errno = 0;
    *value = std::strtoul(word.c_str(), &end, 16);
    return errno == 0 && end != word.c_str() && *end == '\0';
}

void setInet(sockaddr& field, in_addr address)
{
    sockaddr_in* sin = reinterpret_cast<sockaddr_in*>(&field);
    sin->sin_family = AF_INET;
    sin->sin_addr = address;
}

// A default-route request through gateway on the interface.
rtentry defaultRoute(const char* interfaceName, in_addr gateway, char* device)
{
    rtentry route {};
    setInet(route.rt_dst, in_addr {});
    setInet(route.rt_genmask, in_addr {});
    setInet(route.rt_gateway, gateway);
    route.rt_flags = RTF_UP | RTF_GATEWAY;
    std::strncpy(device, interfaceName, IFNAMSIZ - 1);
    route.rt_dev = device;
    return route;
}

} // namespace

int kvDefaultRouteGet(const char* interfaceName, char* gatewayText, int* metric)
{
    std::vector<std::string> lines;
    if (!kvNetReadLines(kvSysPath("/proc/net/route"), lines)) {
        errno = ENOENT;
        kvLogError(logger(), "kvIpConfigGet: failed to get route");
        return -1;
    }
    if (!interfaceName)
        return -1;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        unsigned long destination = 0, gateway = 0;
        if (words.size() < 7 || words[0] != interfaceName || !hexWord(words[1], &destination) || destination != 0)
            continue;
        if (!hexWord(words[2], &gateway))
            continue;
        in_addr address {};
        address.s_addr = static_cast<in_addr_t>(gateway); // the kernel prints the network-order value
        if (gatewayText)
            ::inet_ntop(AF_INET, &address, gatewayText, INET_ADDRSTRLEN);
        if (metric)
            *metric = std::atoi(words[6].c_str());
        return 0;
    }
    return -1;
}

int DeleteDefaultRoute(const char* interfaceName, char* gatewayText, int socket)
{
    const char* name = interfaceName ? interfaceName : "(null)";
    char found[INET_ADDRSTRLEN] = {};
    int metric = 0;
    in_addr gateway {};
    int result = -1;
    if (kvNetInterfaceNameValid(interfaceName) && kvDefaultRouteGet(interfaceName, found, &metric) == 0
        && ::inet_pton(AF_INET, found, &gateway) == 1) {
        if (gatewayText)
            std::memcpy(gatewayText, found, sizeof found);
        if (!kvNetMayChange(CLONE_NEWNET, std::string("route del default gw ") + found + " dev " + name)) {
            result = 0;
        } else {
            KvNetSocketFd sock(socket);
            char device[IFNAMSIZ] = {};
            rtentry route = defaultRoute(interfaceName, gateway, device);
            result = sock.valid() && ::ioctl(sock.get(), SIOCDELRT, &route) == 0 ? 0 : -1;
        }
    } else {
        errno = errno ? errno : ESRCH;
    }
    if (result == 0)
        kvLogInfo(logger(), "DeleteDefaultRoute: Deleted default gateway for eth[%s], gateway[%s]", name, found);
    else
        kvLogError(
            logger(), "DeleteDefaultRoute: ERROR: eth[%s], returning[%d], errno[%s]", name, -1, std::strerror(errno));
    return result;
}

int changeRoutingMetric(const char* interfaceName, int socket, int metric)
{
    KvNetSocketFd sock(socket);
    char found[INET_ADDRSTRLEN] = {};
    DeleteDefaultRoute(interfaceName, found, sock.get());
    in_addr gateway {};
    if (!found[0] || ::inet_pton(AF_INET, found, &gateway) != 1) {
        kvLogError(logger(), "changeRoutingMetric: no default route for %s, none added",
            interfaceName ? interfaceName : "(null)");
        return -1;
    }
    if (!kvNetMayChange(CLONE_NEWNET,
            std::string("route add default gw ") + found + " metric " + std::to_string(metric) + " dev "
                + interfaceName))
        return 0;
    char device[IFNAMSIZ] = {};
    rtentry route = defaultRoute(interfaceName, gateway, device);
    // The kernel stores rt_metric - 1.
    route.rt_metric = static_cast<short>(metric + 1);
    if (!sock.valid() || ::ioctl(sock.get(), SIOCADDRT, &route) != 0) {
        kvLogError(logger(), "changeRoutingMetric: ioctl(SIOCADDRT) ERROR=[%s]", std::strerror(errno));
        return -1;
    }
    return 0;
}
