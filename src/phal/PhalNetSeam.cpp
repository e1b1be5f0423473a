/*
 * Reads the host name with uname, and an interface's IPv4 address and netmask with ioctl requests
 * on a short-lived datagram socket. ipConfigGet() makes the three reads independently: a failed
 * one turns the result to -1, but the later ones still run.
 */
#include "phal/PhalNetSeam.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace phalnet {
namespace {

    class Socket {
    public:
        Socket()
            : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
        {
        }
        ~Socket()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        Socket(const Socket&) = delete;
        Socket& operator=(const Socket&) = delete;
        int fd() const { return m_fd; }

    private:
        int m_fd;
    };

    bool request(const Socket& s, unsigned long what, const char* name, ifreq& req)
    {
        // A name of IFNAMSIZ or more characters would be cut below and could then match another
        // interface, so it is refused. A socket that failed to open is caught here too, as the
        // constructor does not report it.
        if (s.fd() < 0 || !name || std::strlen(name) >= IFNAMSIZ) {
            errno = EINVAL;
            return false;
        }
        std::memset(&req, 0, sizeof req);
        // Copies at most IFNAMSIZ - 1 bytes; the memset has already put the terminator after them.
        std::strncpy(req.ifr_name, name, IFNAMSIZ - 1);
        return ::ioctl(s.fd(), what, &req) == 0;
    }

    void dotted(const sockaddr& address, char* out, size_t size)
    {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        if (!::inet_ntop(AF_INET, &in->sin_addr, out, static_cast<socklen_t>(size)))
            out[0] = '\0';
    }

} // namespace

// gateway, dhcp and the fields of failed requests keep what the caller had in them.
int ipConfigGet(IpConfig* out, const char* interfaceName, NetworkFiles*)
{
    if (!out)
        return -1;
    int result = 0;
    utsname host {};
    if (::uname(&host) == 0)
        std::snprintf(out->hostname, sizeof out->hostname, "%s",
            std::strcmp(host.nodename, "(none)") == 0 ? "localhost" : host.nodename);
    else
        result = -1;
    Socket s;
    ifreq req;
    if (request(s, SIOCGIFADDR, interfaceName, req))
        dotted(req.ifr_addr, out->ipAddress, sizeof out->ipAddress);
    else
        result = -1;
    if (request(s, SIOCGIFNETMASK, interfaceName, req))
        dotted(req.ifr_netmask, out->netmask, sizeof out->netmask);
    else
        result = -1;
    return result;
}

} // namespace phalnet
