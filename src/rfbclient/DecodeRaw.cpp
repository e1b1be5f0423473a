#include "rfbclient/DecodeRaw.h"

#include "base/Logger.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbStream.h"

#include <algorithm>

DecodeRaw::DecodeRaw(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream)
    : RfbDecoder(buffer, bytesPerPixel, stream)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "DecodeRaw::Init");
}

int DecodeRaw::Decode(int x, int y, int w, int h)
{
    if (w == 0 || h == 0)
        return 0;
    // Rows are read a block at a time (about 16 KiB), written one by one.
    const int rowBytes = w * m_bytesPerPixel;
    const int block = std::max(1, std::min(h, c_blockBytes / rowBytes));
    if (m_pixels.size() < size_t(w) || m_bytes.size() < size_t(block) * rowBytes) {
        m_pixels.resize(std::max(m_pixels.size(), size_t(w)));
        m_bytes.resize(std::max(m_bytes.size(), size_t(block) * rowBytes));
    }
    for (int row = 0; row < h; row += block) {
        const int rows = std::min(block, h - row);
        m_stream->readBytes(m_bytes.data(), rows * rowBytes);
        if (streamFailed())
            return 1;
        for (int i = 0; i < rows; ++i) {
            convert(m_bytes.data() + size_t(i) * rowBytes, m_bytesPerPixel, m_pixels.data(), w);
            if (const int result = m_buffer->setRow(x, y + row + i, w, m_pixels.data()); result != 0)
                return result;
        }
    }
    return 0;
}
