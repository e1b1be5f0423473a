/*
 * Inflates one rectangle's compressed bytes at a time from a zlib stream whose state carries on
 * between rectangles. setInput keeps only a pointer, so the caller's bytes must stay in place
 * until the next setInput, which drains what is left of them. Reads the buffer cannot satisfy come
 * to readMore, which calls decompress until enough bytes are held or no more can be had.
 */
#include "rfbclient/ZlibStreamIn.h"

#include "base/Logger.h"

#include <cstring>

ZlibStreamIn::ZlibStreamIn()
{
    m_ready = inflateInit(&m_stream) == Z_OK;
    if (!m_ready)
        m_status = Z_MEM_ERROR;
}

ZlibStreamIn::~ZlibStreamIn()
{
    if (m_ready)
        inflateEnd(&m_stream);
}

int ZlibStreamIn::decompress()
{
    // Unread bytes move to the front so that inflate gets all the remaining room behind them;
    // pointers handed out earlier no longer show the same bytes.
    if (m_unread > 0 && m_readPos > 0)
        std::memmove(m_output, m_output + m_readPos, size_t(m_unread));
    m_readPos = 0;
    if (!m_ready)
        return Z_MEM_ERROR;
    if (m_stream.avail_in == 0)
        return -10;
    m_stream.next_out = m_output + m_unread;
    m_stream.avail_out = unsigned(c_outputSize - m_unread);
    const int result = inflate(&m_stream, Z_SYNC_FLUSH);
    m_unread = c_outputSize - int(m_stream.avail_out);
    if (result != Z_OK) {
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error, "ZlibStreamIn::decompress error=%d", result);
        inflateReset(&m_stream);
    }
    return result;
}

const uint8_t* ZlibStreamIn::readMore(int n)
{
    if (n > c_outputSize) {
        m_status = -1;
        return m_output;
    }
    if (m_unread < n) {
        int before;
        // A round that adds no bytes ends the loop too; the shortage then becomes status -1 below.
        do {
            before = m_unread;
            m_status = decompress();
        } while (m_status == 0 && m_unread < n && m_unread > before);
    }
    if (m_status != 0)
        return m_output + m_readPos;
    if (m_unread < n) {
        m_status = -1;
        return m_output + m_readPos;
    }
    const uint8_t* out = m_output + m_readPos;
    m_readPos += n;
    m_unread -= n;
    return out;
}

int ZlibStreamIn::setInput(const uint8_t* data, unsigned len)
{
    m_status = 0;
    if (m_stream.avail_in != 0 || m_unread != 0)
        reset();
    if (!m_ready)
        m_status = Z_MEM_ERROR;
    m_stream.next_in = const_cast<uint8_t*>(data);
    m_stream.avail_in = len;
    return m_status;
}

void ZlibStreamIn::reset()
{
    Logger::Instance()->Log(
        LogCat::Desktop, LogLevel::Diag, "ZlibStreamIn::reset left=%d avail=%d", m_unread, int(m_stream.avail_in));
    // Leftover input has to pass through inflate, not be skipped, because later data may refer
    // back to it in zlib's window.
    while (m_stream.avail_in != 0) {
        m_unread = 0;
        m_readPos = 0;
        m_status = decompress();
        if (m_status != 0)
            break;
    }
    m_unread = 0;
    m_readPos = 0;
}
