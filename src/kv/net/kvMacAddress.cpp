#include "kv/net/kvMacAddress.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

int kvMacAddressGet(unsigned char mac[6], const char* interfaceName)
{
    assert(mac);
    if (!interfaceName || std::strlen(interfaceName) >= IFNAMSIZ) {
        errno = EINVAL;
        return -1;
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, interfaceName, IFNAMSIZ - 1);
    int result = ioctl(fd, SIOCGIFHWADDR, &request);
    int error = errno;
    close(fd);
    if (result < 0) {
        errno = error;
        return -1;
    }
    std::memcpy(mac, request.ifr_hwaddr.sa_data, 6);
    return 0;
}
