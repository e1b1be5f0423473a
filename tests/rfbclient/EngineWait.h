// Bounded waits of the real-server tests: every wait ends at its deadline,
// so a server that never answers fails the test instead of hanging it.
#pragma once

#include "rfbclient/RfbBuffer.h"
#include "support/Eventually.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

inline bool waitForState(const RfbBuffer& buffer, int state, int timeoutMs = 15000)
{
    return eventually([&] { return buffer.state() == state; }, std::chrono::milliseconds(timeoutMs));
}

// Whether something accepts connections on the loopback port.
inline bool listening(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

inline bool waitForListener(uint16_t port, int timeoutMs = 15000)
{
    return eventually([&] { return listening(port); }, std::chrono::milliseconds(timeoutMs));
}
