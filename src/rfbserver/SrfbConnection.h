// The byte stream of one web-control client as the protocol sees it: the
// socket reader and writer, or a test's script. Reads never fail loudly:
// after an error they give zeros and hasError() says so.
#pragma once

#include "rfbserver/SrfbSink.h"

#include <cstdint>

class SrfbConnection : public SrfbSink {
public:
    virtual uint8_t* readBytes(uint8_t* buf, int n) = 0;
    virtual bool hasError() const = 0;
    virtual void clearBytesSent() = 0;
};
