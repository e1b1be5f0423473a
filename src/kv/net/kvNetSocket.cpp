#include "kv/net/kvNetSocket.h"

#include "kv/kvLog.h"
#include "kv/net/kvNetSocketFd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

int kvSocketSetMulticastTtl(int socket, uint8_t ttl)
{
    return ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
}

int kvSocketSetBroadcast(int socket, int on)
{
    return ::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

int kvSocketSetReuseAddr(int socket, int on)
{
    return ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

int kvSocketSetNonBlocking(int socket, int on)
{
    return ::ioctl(socket, FIONBIO, &on);
}

int kvSocketJoinMulticast(int socket, const char* group)
{
    ip_mreq request {};
    if (!group || ::inet_pton(AF_INET, group, &request.imr_multiaddr) != 1)
        request.imr_multiaddr.s_addr = 0;
    request.imr_interface.s_addr = htonl(INADDR_ANY);
    return ::setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
}

int kvSocketBindToDevice(int socket, const char* interfaceName)
{
    ifreq request;
    if (!kvNetIfreq(request, interfaceName)) {
        kvLogError(kvLogGetLogger("comps.kv"), "kvSocketBindToDevice: refused interface name [%s]",
            interfaceName ? interfaceName : "(null)");
        errno = EINVAL;
        return -1;
    }
    return ::setsockopt(socket, SOL_SOCKET, SO_BINDTODEVICE, &request, sizeof request);
}
