#include "rfbclient/DecodeHextile.h"

#include "base/Logger.h"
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
    if (flags & c_background)
        background = readPixel();
    if (const int result = frame.fill(x, y, w, h, background); result != 0)
        return result;
    if (flags & c_foreground)
        foreground = readPixel();
    if (!(flags & c_anySubrects))
        return streamFailed() ? 1 : 0;
    uint8_t count;
    m_stream->readBytes(&count, 1);
    for (int i = 0; i < count; ++i) {
        const uint32_t colour = (flags & c_coloured) ? readPixel() : foreground;
        uint8_t place[2];
        m_stream->readBytes(place, 2);
        if (streamFailed())
            return 1;
        const int sx = place[0] >> 4;
        const int sy = place[0] & 0x0F;
        const int sw = (place[1] >> 4) + 1;
        const int sh = (place[1] & 0x0F) + 1;
        if (sx + sw > w || sy + sh > h)
            return 1;
        if (const int result = frame.fill(x + sx, y + sy, sw, sh, colour); result != 0)
            return result;
    }
    return streamFailed() ? 1 : 0;
}
