// The contract between a fetch request and its protocol handler: the request
// connects, then calls setCredentials, sendRequest and parseResponse on its
// receive thread, reports the result and calls reset. parseResponse is true
// when the exchange produced one result for the request to report (with
// isComplete), unless the handler handed the request a redirect; false when
// there is nothing more to report. The received bytes belong to the handler
// and stay valid until its next reset.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class Proto {
public:
    // Image types.
    static constexpr uint8_t c_jpeg = 0;
    static constexpr uint8_t c_png = 1;

    virtual ~Proto() = default;
    virtual void reset() { }
    virtual void clearChunk() { }
    virtual const uint8_t* getData() const { return nullptr; }
    virtual int32_t getLength() const { return 0; }
    virtual bool isComplete() const { return false; }
    virtual uint8_t getImageType() const { return c_jpeg; }
    virtual int32_t getContentLength() const { return 0; }
    virtual void setCredentials(const GfString& user, const GfString& password)
    {
        (void)user;
        (void)password;
    }
    virtual void sendRequest(const GfString& host, uint32_t port, const GfString& path, const GfString& file)
    {
        (void)host;
        (void)port;
        (void)path;
        (void)file;
    }
    virtual bool parseResponse() { return false; }
};
