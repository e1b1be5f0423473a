// Waits until a STUN server answers a Binding Request on 127.0.0.1:3478 of
// the namespace, since stund says nothing when it is ready.
#pragma once

#include "support/NetNamespace.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Returns false when ms runs out without a reply, or at once if no socket can be opened.
inline bool stunServerAnswers(const NetNamespace& ns, int ms = 10000)
{
    bool answered = false;
    ns.run([&] {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(3478);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A bare 20-byte header: type 1, length 0, then 16 bytes of transaction id.
        const unsigned char request[20] = { 0, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // The request is repeated because a datagram sent before the server listens is lost. Each
        // turn waits up to 200 ms, and a reply shorter than a header does not count.
        while (!answered && std::chrono::steady_clock::now() < end) {
            ::sendto(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            pollfd p { fd, POLLIN, 0 };
            if (::poll(&p, 1, 200) == 1) {
                unsigned char reply[512];
                answered = ::recv(fd, reply, sizeof reply, 0) >= 20;
            }
        }
        ::close(fd);
    });
    return answered;
}
