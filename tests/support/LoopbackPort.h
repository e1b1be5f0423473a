// Ports on the loopback address that nobody holds just now, for a peer that
// must listen where the code under test connects (or sends); 0 when none.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// A port of the socket type (SOCK_STREAM, SOCK_DGRAM) on the loopback address
// that nobody holds just now: wanted when it is free, else any; 0 when none.
inline uint16_t freeLoopbackPort(int type, uint16_t wanted = 0)
{
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(wanted);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    if (port == 0 && wanted != 0)
        return freeLoopbackPort(type);
    return port;
}

inline uint16_t freeLoopbackTcpPort()
{
    return freeLoopbackPort(SOCK_STREAM);
}
