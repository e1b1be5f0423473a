// Where an encoder's bytes go: the connection's socket writer, or a test's
// buffer. Encoders send an update in pieces, or hand it over as a list of
// pieces where its bytes already lie in memory (Raw).
#pragma once

#include <sys/uio.h>

#include <cstdint>

class SrfbSink {
public:
    virtual ~SrfbSink() = default;
    virtual void sendBytes(const void* buf, uint32_t len) = 0;
    // The pieces in order, as one stream of bytes. The socket writer sends
    // them in one system call; this form sends them one by one.
    virtual void sendPieces(const iovec* pieces, int count)
    {
        for (int i = 0; i < count; ++i)
            sendBytes(pieces[i].iov_base, static_cast<uint32_t>(pieces[i].iov_len));
    }
    // Around the pieces of one update: a writer that sends each piece as it
    // comes holds them back until the update is whole.
    virtual void beginUpdate() { }
    virtual void endUpdate() { }
    // Bytes sent since the protocol last cleared the count (for the logs).
    virtual uint32_t bytesSent() const = 0;
    // The stream cannot go on (the client would lose its place): drop the
    // connection. The first code is the one kept.
    virtual void setError(int code) = 0;
};
