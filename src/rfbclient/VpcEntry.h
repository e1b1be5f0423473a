// One remote desktop of the connection manager: the host and port the views
// name, the frame buffer that owns the connection, and the manager's
// bookkeeping of whether a view still wants it. Guarded by the manager's data
// mutex.
#pragma once

#include "base/GfString.h"
#include "rfbclient/RfbBuffer.h"

#include <cstdint>
#include <memory>

struct VpcEntry {
    // Checks an idle entry survives before it is deleted.
    static constexpr int c_countdown = 60;

    VpcEntry(const GfString& host, unsigned port)
        : m_host(host)
        , m_port(port)
        , m_buffer(std::make_unique<RfbBuffer>(host, port))
    {
    }

    GfString m_host;
    uint32_t m_port;
    std::unique_ptr<RfbBuffer> m_buffer;
    int m_countdown = c_countdown;
    bool m_removing = false;
    bool m_active = false;
};
