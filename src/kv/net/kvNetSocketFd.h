// The network unit's request socket: an IPv4 datagram socket for interface
// and route requests, its own (closed at the end of the scope) or one the
// caller lends. Opened in the calling thread, so requests act on that
// thread's network namespace.
#pragma once

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class KvNetSocketFd {
public:
    // lent < 0: a socket of its own.
    explicit KvNetSocketFd(int lent = -1)
        : m_fd(lent >= 0 ? lent : ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
        , m_owned(lent < 0)
    {
    }
    ~KvNetSocketFd()
    {
        if (m_owned && m_fd >= 0)
            ::close(m_fd);
    }
    KvNetSocketFd(const KvNetSocketFd&) = delete;
    KvNetSocketFd& operator=(const KvNetSocketFd&) = delete;

    bool valid() const { return m_fd >= 0; }
    int get() const { return m_fd; }

private:
    int m_fd;
    bool m_owned;
};

// An interface request for the name; false (request zeroed) for a name that
// is not an interface name.
bool kvNetIfreq(ifreq& request, const char* interfaceName);

// An address request (SIOCGIFADDR, SIOCGIFNETMASK ...) of the interface. 0
// or -1 with errno.
int kvNetInterfaceAddress(int socket, unsigned long request, const char* interfaceName, in_addr* address);
