/*
 * Sends a rectangle unencoded by listing pieces of memory, first the header in m_out and then the
 * pixel rows where they lie, and passing the list to the connection in one call.
 */
#include "rfbserver/EncodeRaw.h"

#include "rfbserver/SrfbUpdateHeader.h"

EncodeRaw::EncodeRaw(SrfbSink* connection, SrfbPixelSource* copier)
    : m_connection(connection)
    , m_copier(copier)
{
}

int EncodeRaw::encode(const GfRect& rect)
{
    const uint32_t bytes = rfbBytesPerPixel(m_mode.bitsPerPixel);
    const SrfbPixels px = m_copier->pixels();
    if (!px.holds(rect, bytes))
        return 1;
    static_assert(sizeof m_out == c_SrfbUpdateHeaderSize);
    srfbWriteUpdateHeader(m_out, rect, c_SrfbEncodingRaw);
    // clear keeps the vector's capacity, and the header goes in first, so back() in the loop has
    // an element to look at.
    m_pieces.clear();
    m_pieces.push_back({ m_out, c_SrfbUpdateHeaderSize });
    const size_t rowBytes = static_cast<size_t>(rect.width()) * bytes;
    for (int y = rect.top; y <= rect.bottom; ++y) {
        auto* row = const_cast<uint8_t*>(px.at(rect.left, y));
        iovec& last = m_pieces.back();
        // A row that starts where the last piece ends only lengthens it. Full-width rows without
        // padding between them thus become one piece, while a narrower rectangle gets one per row.
        if (static_cast<uint8_t*>(last.iov_base) + last.iov_len == row)
            last.iov_len += rowBytes;
        else
            m_pieces.push_back({ row, rowBytes });
    }
    m_connection->sendPieces(m_pieces.data(), static_cast<int>(m_pieces.size()));
    if (rect.width() == px.screenWidth)
        srfbLogFullWidth("EncodeRaw", rect, m_mode.bitsPerPixel, m_connection->bytesSent());
    return 0;
}
