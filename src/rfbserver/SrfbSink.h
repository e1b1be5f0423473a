// Where an encoder's bytes go: the connection's socket writer, or a test's
// buffer. Encoders never hold a whole update; they send it in pieces.
#pragma once

#include <cstdint>

class SrfbSink {
public:
    virtual ~SrfbSink() = default;
    virtual void sendBytes(const void* buf, uint32_t len) = 0;
    // Bytes sent since the protocol last cleared the count (for the logs).
    virtual uint32_t bytesSent() const = 0;
    // The stream cannot go on (the client would lose its place): drop the
    // connection. The first code is the one kept.
    virtual void setError(int code) = 0;
};
