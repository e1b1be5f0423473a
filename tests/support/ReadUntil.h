// Reading a peer's output until an expected text has arrived: the bytes of a
// descriptor are appended to the text received so far, under a scaled
// deadline (see Eventually.h), so a silent or dead peer ends the wait.
#pragma once

#include "support/Eventually.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

// What one read of the descriptor gave: bytes, nothing before the deadline,
// or the end of the stream.
enum class ReadSome { Bytes, Quiet, Closed };

inline ReadSome readSome(int fd, std::string& received, int ms)
{
    pollfd p { fd, POLLIN, 0 };
    if (ms <= 0 || ::poll(&p, 1, ms) <= 0)
        return ReadSome::Quiet;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0)
        return ReadSome::Closed;
    received.append(buffer, static_cast<size_t>(n));
    return ReadSome::Bytes;
}

// Reads until received holds expected (true) or the scaled deadline passes or
// the stream ends without it (false); closed, when given, tells the end.
inline bool readUntil(int fd, std::string& received, const std::string& expected, std::chrono::milliseconds deadline,
    bool* closed = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + scaledDeadline(deadline);
    while (received.find(expected) == std::string::npos) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        const ReadSome got = readSome(fd, received, static_cast<int>(left));
        if (got == ReadSome::Closed && closed)
            *closed = true;
        if (got != ReadSome::Bytes)
            return received.find(expected) != std::string::npos;
    }
    return true;
}

// Reads until the stream ends (true) or the scaled deadline passes (false).
inline bool readUntilClosed(int fd, std::string& received, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + scaledDeadline(deadline);
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        const ReadSome got = readSome(fd, received, static_cast<int>(left));
        if (got != ReadSome::Bytes)
            return got == ReadSome::Closed;
    }
}
