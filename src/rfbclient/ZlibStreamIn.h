// The inflate side of a connection's one zlib stream (ZRLE keeps a single
// stream for the whole connection). setInput hands it one rectangle's
// compressed bytes; read returns decompressed bytes as the decoder needs
// them from a 16 KiB output buffer.
#pragma once

#include <zlib.h>

#include <cstdint>

class ZlibStreamIn {
public:
    static constexpr int c_outputSize = 16384;

    ZlibStreamIn();
    ~ZlibStreamIn();
    ZlibStreamIn(const ZlibStreamIn&) = delete;
    ZlibStreamIn& operator=(const ZlibStreamIn&) = delete;

    // Input left over from the last rectangle (the sync-flush tail) is
    // inflated and dropped first.
    int setInput(const uint8_t* data, unsigned len);
    // n bytes (at most c_outputSize), valid until the next read; on a
    // shortage or an inflate error the status turns non-zero and the
    // buffer start is returned without consuming.
    const uint8_t* read(int n)
    {
        // Inline while the buffer holds them: the decoder reads many single
        // bytes.
        if (m_status == 0 && unsigned(n) <= unsigned(m_unread)) {
            const uint8_t* out = m_output + m_readPos;
            m_readPos += n;
            m_unread -= n;
            return out;
        }
        return readMore(n);
    }
    // The decompressed bytes held now (none after a failure), for a decoder
    // that parses items in place; consume takes n of them as read would.
    const uint8_t* held(int& count) const
    {
        count = m_status == 0 ? m_unread : 0;
        return m_output + m_readPos;
    }
    void consume(int n)
    {
        m_readPos += n;
        m_unread -= n;
    }
    int decompress();
    void reset();
    int status() const { return m_status; }

private:
    const uint8_t* readMore(int n);

    int m_status = 0;
    uint8_t m_output[c_outputSize] = {};
    int m_readPos = 0;
    int m_unread = 0;
    z_stream m_stream {};
    bool m_ready = false;
};
