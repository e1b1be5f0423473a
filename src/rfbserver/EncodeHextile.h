// Hextile encoding (5): 16 x 16 tiles, each solid, two-coloured with
// one-row sub-rectangles of the foreground, or raw; background and
// foreground are sent only when they change within the rectangle.
#pragma once

#include "graphics/GfRect.h"
#include "rfbserver/SrfbPixels.h"
#include "rfbserver/SrfbSink.h"
#include "rfbserver/rfbColorMode.h"

#include <cstdint>

class EncodeHextile {
public:
    EncodeHextile(SrfbSink* connection, SrfbPixelSource* copier);
    virtual ~EncodeHextile() = default;

    void setColorMode(const rfbColorMode* mode) { m_mode = *mode; }
    // 0 when the update was sent, 1 when nothing was (no buffer, a pixel size
    // other than 8, 16 or 32 bits, or a rectangle not on the screen).
    int encode(const GfRect& rect);

private:
    template <typename P> void encodeAs(const SrfbPixels& px, const GfRect& rect);
    template <typename P> int testColours(const SrfbPixels& px, const GfRect& tile, P& bg, P& fg) const;
    template <typename P> void writeSubrects(const SrfbPixels& px, const GfRect& tile, P fg);
    void writeRawTile(const SrfbPixels& px, const GfRect& tile);
    void flush();

    rfbColorMode m_mode;
    SrfbSink* m_connection;
    SrfbPixelSource* m_copier;
    uint32_t m_pos = 0;
    // A tile needs at most 1 + 16 * 16 * 4 bytes, sent once 512 are passed.
    uint8_t m_out[2048];
};
