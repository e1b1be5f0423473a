#include "rfbclient/DecodeRaw.h"

#include "base/Logger.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbRectWriter.h"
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
    RfbRectWriter frame(m_buffer, x, y, w, h);
    // Rows are read a block at a time (about 256 KiB): each read of the
    // transport waits on the socket and the wake pipe first, so that smaller
    // blocks spend a good part of the time in those waits.
    const int rowBytes = w * m_bytesPerPixel;
    const int block = std::max(1, std::min(h, c_blockBytes / rowBytes));
    if (m_bytes.size() < size_t(block) * rowBytes)
        m_bytes.resize(size_t(block) * rowBytes);
    if (!frame.direct() && m_pixels.size() < size_t(w))
        m_pixels.resize(size_t(w));
    for (int row = 0; row < h; row += block) {
        const int rows = std::min(block, h - row);
        m_stream->readBytes(m_bytes.data(), rows * rowBytes);
        if (streamFailed())
            return 1;
        for (int i = 0; i < rows; ++i) {
            const uint8_t* wire = m_bytes.data() + size_t(i) * rowBytes;
            if (frame.direct()) {
                convertStored(wire, m_bytesPerPixel, frame.row(x, y + row + i, w), w);
                continue;
            }
            // Out of the frame somewhere: row by row up to the refused one.
            convert(wire, m_bytesPerPixel, m_pixels.data(), w);
            if (const int result = m_buffer->setRow(x, y + row + i, w, m_pixels.data()); result != 0)
                return result;
        }
    }
    return 0;
}
