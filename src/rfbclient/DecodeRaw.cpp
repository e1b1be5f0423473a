#include "rfbclient/DecodeRaw.h"

#include "base/Logger.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbStream.h"

DecodeRaw::DecodeRaw(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream)
    : RfbDecoder(buffer, bytesPerPixel, stream)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "DecodeRaw::Init");
}

int DecodeRaw::Decode(int x, int y, int w, int h)
{
    if (w == 0 || h == 0)
        return 0;
    if (m_pixels.size() < size_t(w)) {
        m_pixels.resize(size_t(w));
        m_bytes.resize(size_t(w) * 4);
    }
    const int rowBytes = w * m_bytesPerPixel;
    for (int row = 0; row < h; ++row) {
        m_stream->readBytes(m_bytes.data(), rowBytes);
        if (streamFailed())
            return 1;
        convert(m_bytes.data(), m_bytesPerPixel, m_pixels.data(), w);
        if (const int result = m_buffer->setRow(x, y + row, w, m_pixels.data()); result != 0)
            return result;
    }
    return 0;
}
