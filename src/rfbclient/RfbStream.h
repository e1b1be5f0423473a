// The byte side of one remote-desktop connection as the protocol and the
// decoders see it. The transport (RfbTcp) is the real one; tests and the fuzz
// target put a stream of recorded bytes in its place.
//
// Reads never fail loudly: a byte that cannot be had is 0 and the stream goes
// into error, which every loop over server-given counts checks, so a broken
// connection ends the parse instead of spinning on zeros.
#pragma once

#include <cstdint>

class RfbStream {
public:
    virtual ~RfbStream() = default;
    // Fills out with the next n bytes; returns out.
    virtual uint8_t* readBytes(uint8_t* out, int n) = 0;
    // The same, telling how many of the n bytes arrived before the stream
    // failed (n when it did not): a decoder reading many items at once
    // writes those whose bytes all came, as one read each would.
    virtual int readCounted(uint8_t* out, int n) = 0;
    // Sends at once on the calling thread.
    virtual void sendDirect(const void* data, unsigned len) = 0;
    // Hands the bytes to the transmit thread.
    virtual void queueSend(const void* data, unsigned len) = 0;
    virtual bool hasError() const = 0;
};
