#include "rfbclient/DecodeHextile.h"

#include "base/Logger.h"
#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbStream.h"

#include <algorithm>
#include <cstddef>

namespace {
enum : uint8_t { c_raw = 0x01, c_background = 0x02, c_foreground = 0x04, c_anySubrects = 0x08, c_coloured = 0x10 };
}

DecodeHextile::DecodeHextile(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream)
    : RfbDecoder(buffer, bytesPerPixel, stream)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "DecodeHextile::Init");
}

int DecodeHextile::Decode(int x, int y, int w, int h)
{
    uint32_t background = 0;
    uint32_t foreground = 0;
    RfbRectWriter frame(m_buffer, x, y, w, h);
    int result = 0;
    for (int ty = y; ty < y + h && result == 0; ty += 16) {
        const int th = std::min(16, y + h - ty);
        for (int tx = x; tx < x + w && result == 0; tx += 16)
            result = decodeTile(frame, tx, ty, std::min(16, x + w - tx), th, background, foreground);
    }
    if (result != 0)
        Logger::Instance()->Log(
            LogCat::Desktop, LogLevel::Error, "DecodeHextile::Decode ERROR %d,%d,%d,%d", x, y, w, h);
    return result;
}

int DecodeHextile::decodeTile(
    RfbRectWriter& frame, int x, int y, int w, int h, uint32_t& background, uint32_t& foreground)
{
    uint8_t flags;
    m_stream->readBytes(&flags, 1);
    if (streamFailed() || (flags & 0xE0) != 0)
        return 1;
    if (flags & c_raw) {
        m_stream->readBytes(m_work, w * h * m_bytesPerPixel);
        if (streamFailed())
            return 1;
        if (!frame.direct()) {
            convert(m_work, m_bytesPerPixel, m_tile, w * h);
            return frame.set(x, y, w, h, m_tile);
        }
        for (int row = 0; row < h; ++row)
            convertStored(m_work + size_t(row) * w * m_bytesPerPixel, m_bytesPerPixel, frame.row(x, y + row, w), w);
        return 0;
    }
    // The colours and the count that the flags announce, in one read: bytes
    // that did not come are zeros, as they would be one read each.
    uint8_t head[4 + 4 + 1];
    const int bg = (flags & c_background) ? m_bytesPerPixel : 0;
    const int fg = (flags & c_foreground) ? m_bytesPerPixel : 0;
    const int headBytes = bg + fg + ((flags & c_anySubrects) ? 1 : 0);
    if (headBytes > 0)
        m_stream->readBytes(head, headBytes);
    if (bg != 0)
        background = pixelAt(head);
    if (frame.direct())
        frame.fillInside(x, y, w, h, RfbBuffer::stored(background));
    else if (const int result = frame.fill(x, y, w, h, background); result != 0)
        return result;
    if (fg != 0)
        foreground = pixelAt(head + bg);
    if (!(flags & c_anySubrects))
        return streamFailed() ? 1 : 0;
    const int count = head[bg + fg];
    // The sub-rectangles in one read too; one whose bytes did not all come
    // fails the tile, those before it are written.
    const int itemBytes = (flags & c_coloured) ? m_bytesPerPixel + 2 : 2;
    const int whole = count == 0 ? 0 : m_stream->readCounted(m_subrects, count * itemBytes) / itemBytes;
    for (int i = 0; i < count; ++i) {
        if (i >= whole)
            return 1;
        const uint8_t* item = m_subrects + size_t(i) * itemBytes;
        const uint32_t colour = (flags & c_coloured) ? pixelAt(item) : foreground;
        const uint8_t* place = item + itemBytes - 2;
        const int sx = place[0] >> 4;
        const int sy = place[0] & 0x0F;
        const int sw = (place[1] >> 4) + 1;
        const int sh = (place[1] & 0x0F) + 1;
        if (sx + sw > w || sy + sh > h)
            return 1;
        if (frame.direct())
            frame.fillInside(x + sx, y + sy, sw, sh, RfbBuffer::stored(colour));
        else if (const int result = frame.fill(x + sx, y + sy, sw, sh, colour); result != 0)
            return result;
    }
    return streamFailed() ? 1 : 0;
}
