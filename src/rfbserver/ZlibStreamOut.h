// One connection's deflate stream for ZRLE: it lives as long as the
// connection, since the client inflates every ZRLE rectangle from one stream.
// Compressed bytes collect here and leave once per rectangle, after a sync
// flush, preceded by their count.
#pragma once

#include "rfbserver/SrfbSink.h"

#include <zlib.h>

#include <cstdint>
#include <vector>

class ZlibStreamOut {
public:
    explicit ZlibStreamOut(SrfbSink* connection);
    ~ZlibStreamOut();
    ZlibStreamOut(const ZlibStreamOut&) = delete;
    ZlibStreamOut& operator=(const ZlibStreamOut&) = delete;

    // Deflates data into the buffer; the deflate result.
    int compress(const uint8_t* data, uint32_t len);
    // Sync-flushes and sends the 32-bit big-endian count and the bytes.
    int flush();
    // After a deflate error: reset the stream and drop the buffered bytes.
    void resetOnError();

private:
    int deflateInto(int flushMode);

    SrfbSink* m_connection;
    z_stream m_stream {};
    bool m_ready = false;
    std::vector<uint8_t> m_buffer; // grown in steps of 8192
    uint32_t m_used = 0;
    int m_result = Z_OK;
};
