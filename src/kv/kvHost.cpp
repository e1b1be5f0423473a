#include "kv/kvHost.h"

#include <arpa/inet.h>
#include <cerrno>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

struct AddrInfoFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

bool isIpv4(const addrinfo* ai)
{
    return ai->ai_family == AF_INET && ai->ai_addr && ai->ai_addrlen >= sizeof(sockaddr_in);
}

uint32_t addressOf(const addrinfo* ai)
{
    return reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
}

} // namespace

int kvHostNameGet(char* buffer, size_t length)
{
    if (!buffer || length == 0) {
        errno = EINVAL;
        return -1;
    }
    return ::gethostname(buffer, length);
}

uint32_t kvInetAddr(const char* text)
{
    in_addr address {};
    if (!text || ::inet_aton(text, &address) == 0)
        return 0;
    return address.s_addr;
}

void kvInetNtoa(uint32_t address, char* buffer)
{
    if (!buffer)
        return;
    in_addr a {};
    a.s_addr = address;
    ::inet_ntop(AF_INET, &a, buffer, INET_ADDRSTRLEN);
}

uint32_t kvHostResolve(const char* name)
{
    if (!name)
        return 0;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    // One socket type, so that each address appears once in the answer.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &raw) != 0 || !raw)
        return 0;
    std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
    return kvHostPickAddress(list.get());
}

uint32_t kvHostPickAddress(const addrinfo* list)
{
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    uint32_t first = 0;
    for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (!isIpv4(ai))
            continue;
        uint32_t address = addressOf(ai);
        if (address != loopback)
            return address;
        first = address;
    }
    return first;
}
