#include "rfbserver/ZlibStreamOut.h"

#include "base/Logger.h"
#include "rfbserver/SrfbUpdateHeader.h"

ZlibStreamOut::ZlibStreamOut(SrfbSink* connection)
    : m_connection(connection)
    , m_buffer(49152)
{
    m_result = deflateInit(&m_stream, Z_DEFAULT_COMPRESSION);
    m_ready = m_result == Z_OK;
    if (!m_ready)
        Logger::Instance()->Log(
            LogCat::Desktop, LogLevel::Error, "ZlibStreamOut::ZlibStreamOut deflateInit error=%d", m_result);
}

ZlibStreamOut::~ZlibStreamOut()
{
    if (m_ready)
        deflateEnd(&m_stream);
}

// Deflates the pending input, growing the buffer while deflate fills it.
int ZlibStreamOut::deflateInto(int flushMode)
{
    for (;;) {
        if (m_used == m_buffer.size())
            m_buffer.resize(m_buffer.size() + 8192);
        m_stream.next_out = m_buffer.data() + m_used;
        m_stream.avail_out = static_cast<uInt>(m_buffer.size() - m_used);
        const int result = deflate(&m_stream, flushMode);
        m_used = static_cast<uint32_t>(m_buffer.size() - m_stream.avail_out);
        if (result == Z_BUF_ERROR && m_stream.avail_in == 0 && m_stream.avail_out != 0)
            return Z_OK; // nothing left to do
        if (result != Z_OK)
            return result;
        // A full output buffer may hide more output; otherwise all is done.
        if (m_stream.avail_out != 0 && m_stream.avail_in == 0)
            return Z_OK;
    }
}

int ZlibStreamOut::compress(const uint8_t* data, uint32_t len)
{
    if (!m_ready)
        return m_result;
    m_stream.next_in = const_cast<Bytef*>(data);
    m_stream.avail_in = len;
    m_result = deflateInto(Z_NO_FLUSH);
    if (m_result != Z_OK)
        resetOnError();
    return m_result;
}

int ZlibStreamOut::flush()
{
    if (!m_ready)
        return m_result;
    m_stream.next_in = nullptr;
    m_stream.avail_in = 0;
    m_result = deflateInto(Z_SYNC_FLUSH);
    if (m_result != Z_OK) {
        resetOnError();
        return m_result;
    }
    if (m_used != 0) {
        uint8_t count[4];
        srfbPut32(count, m_used);
        m_connection->sendBytes(count, 4);
        m_connection->sendBytes(m_buffer.data(), m_used);
        m_used = 0;
    }
    return m_result;
}

// The client already has the header and waits for data that will never come
// and its inflate stream no longer matches ours: the connection must end.
void ZlibStreamOut::resetOnError()
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "ZlibStreamOut::compress error=%d", m_result);
    deflateReset(&m_stream);
    m_used = 0;
    m_connection->setError(2);
}
