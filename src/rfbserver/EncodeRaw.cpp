#include "rfbserver/EncodeRaw.h"

#include "rfbserver/SrfbUpdateHeader.h"

#include <algorithm>
#include <cstring>

EncodeRaw::EncodeRaw(SrfbSink* connection, SrfbPixelSource* copier) : m_connection(connection), m_copier(copier) {}

void EncodeRaw::flush()
{
    if (m_pos != 0)
        m_connection->sendBytes(m_out, m_pos);
    m_pos = 0;
}

int EncodeRaw::encode(const GfRect& rect)
{
    const uint32_t bytes = rfbBytesPerPixel(m_mode.bitsPerPixel);
    const SrfbPixels px = m_copier->pixels();
    if (!px.holds(rect, bytes))
        return 1;
    srfbWriteUpdateHeader(m_out, rect, c_SrfbEncodingRaw);
    m_pos = c_SrfbUpdateHeaderSize;
    const uint32_t rowBytes = static_cast<uint32_t>(rect.width()) * bytes;
    for (int y = rect.top; y <= rect.bottom; ++y) {
        const uint8_t* row = px.at(rect.left, y);
        uint32_t done = 0;
        while (done < rowBytes) {
            // Whole pixels up to the 512-byte mark; m_pos is below it here.
            const uint32_t room = (512 - m_pos + bytes - 1) / bytes * bytes;
            const uint32_t take = std::min(rowBytes - done, room);
            std::memcpy(m_out + m_pos, row + done, take);
            m_pos += take;
            done += take;
            if (m_pos >= 512)
                flush();
        }
    }
    flush();
    if (rect.width() == px.screenWidth)
        srfbLogFullWidth("EncodeRaw", rect, m_mode.bitsPerPixel, m_connection->bytesSent());
    return 0;
}
