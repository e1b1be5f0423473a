/*
 * Turns a rectangle of pixels into 16 x 16 tiles and sends them through one small output buffer.
 * encode checks the rectangle and picks the pixel type; encodeAs then walks the tiles and lets
 * testColours choose between a raw tile and one with a background and at most one foreground. The
 * writers append at m_pos without checking for room, so the flush test after each tile is what
 * keeps the buffer from overrunning.
 */
#include "rfbserver/EncodeHextile.h"

#include "rfbserver/SrfbUpdateHeader.h"

#include <algorithm>
#include <cstring>

namespace {
enum : uint8_t { c_Raw = 1, c_BackgroundSpecified = 2, c_ForegroundSpecified = 4, c_AnySubrects = 8 };

} // namespace

EncodeHextile::EncodeHextile(SrfbSink* connection, SrfbPixelSource* copier)
    : m_connection(connection)
    , m_copier(copier)
{
}

void EncodeHextile::flush()
{
    if (m_pos != 0)
        m_connection->sendBytes(m_out, m_pos);
    m_pos = 0;
}

int EncodeHextile::encode(const GfRect& rect)
{
    const uint32_t bytes = rfbBytesPerPixel(m_mode.bitsPerPixel);
    const SrfbPixels px = m_copier->pixels();
    // Tested before a byte is written, so a refused rectangle leaves the connection untouched.
    if (!px.holds(rect, bytes))
        return 1;
    if (bytes == 1)
        encodeAs<uint8_t>(px, rect);
    else if (bytes == 2)
        encodeAs<uint16_t>(px, rect);
    else
        encodeAs<uint32_t>(px, rect);
    if (rect.width() == px.screenWidth)
        srfbLogFullWidth("EncodeHextile", rect, m_mode.bitsPerPixel, m_connection->bytesSent());
    return 0;
}

// Pixels are compared as the bytes they are in the buffer, so the client's
// byte order does not matter here.
template <typename P> void EncodeHextile::encodeAs(const SrfbPixels& px, const GfRect& rect)
{
    srfbWriteUpdateHeader(m_out, rect, c_SrfbEncodingHextile);
    m_pos = c_SrfbUpdateHeaderSize;
    // The flags make the first tile that is not raw state both colours; comparing with the zeros
    // below alone would leave out a colour whose value is 0.
    bool haveBg = false;
    bool haveFg = false;
    P lastBg = 0;
    P lastFg = 0;
    for (int top = rect.top; top <= rect.bottom; top += 16) {
        for (int left = rect.left; left <= rect.right; left += 16) {
            // The rectangle's edges are inclusive: with left 0 and right 19 the tiles span 0 to 15
            // and 16 to 19.
            const GfRect tile { left, top, std::min(left + 15, rect.right), std::min(top + 15, rect.bottom) };
            P bg = 0;
            P fg = 0;
            const int colours = testColours<P>(px, tile, bg, fg);
            if (colours > 2) {
                m_out[m_pos++] = c_Raw;
                writeRawTile(px, tile);
            } else {
                const bool bgChanged = !haveBg || bg != lastBg;
                const bool fgChanged = !haveFg || fg != lastFg;
                m_out[m_pos++] = static_cast<uint8_t>((bgChanged ? c_BackgroundSpecified : 0)
                    | (fgChanged ? c_ForegroundSpecified : 0) | (colours == 2 ? c_AnySubrects : 0));
                if (bgChanged) {
                    std::memcpy(m_out + m_pos, &bg, sizeof bg);
                    m_pos += sizeof bg;
                    lastBg = bg;
                    haveBg = true;
                }
                if (fgChanged) {
                    std::memcpy(m_out + m_pos, &fg, sizeof fg);
                    m_pos += sizeof fg;
                    lastFg = fg;
                    haveFg = true;
                }
                if (colours == 2)
                    writeSubrects<P>(px, tile, fg);
            }
            // At most 511 bytes are pending when a tile starts, and the largest tile, raw with
            // 32-bit pixels, adds 1025, so 1536 of the 2048 bytes is the peak.
            if (m_pos > 511)
                flush();
        }
    }
    flush();
}

// Compares each pixel with the first one and with the first that differed from it. A third colour
// ends the scan at once with 3, and bg and fg are then left as they were.
template <typename P> int EncodeHextile::testColours(const SrfbPixels& px, const GfRect& tile, P& bg, P& fg) const
{
    const P a = srfbLoadPixel<P>(px.at(tile.left, tile.top));
    P b = 0;
    int countA = 0;
    int countB = 0;
    for (int y = tile.top; y <= tile.bottom; ++y) {
        const uint8_t* row = px.at(tile.left, y);
        for (int x = 0; x < tile.width(); ++x) {
            const P v = srfbLoadPixel<P>(row + x * sizeof(P));
            if (v == a) {
                ++countA;
            } else if (countB == 0) {
                b = v;
                ++countB;
            } else if (v == b) {
                ++countB;
            } else {
                return 3;
            }
        }
    }
    if (countB == 0) {
        bg = a;
        // A solid tile reports 0 as its foreground. encodeAs sends that when it differs from the
        // last one, so the client's remembered foreground keeps matching lastFg.
        fg = 0;
        return 1;
    }
    // The commoner colour becomes the background, as only foreground runs cost bytes; a tie keeps
    // the first pixel's colour.
    bg = countB > countA ? b : a;
    fg = countB > countA ? a : b;
    return 2;
}

template <typename P> void EncodeHextile::writeSubrects(const SrfbPixels& px, const GfRect& tile, P fg)
{
    // The count goes ahead of the sub-rectangles but is known only after them, so its byte is
    // reserved here and filled in at the end. A row of 16 holds at most 8 separate runs, so the
    // count reaches 128 at most and fits.
    const uint32_t countPos = m_pos++;
    uint32_t count = 0;
    const int w = tile.width();
    for (int y = 0; y < tile.height(); ++y) {
        const uint8_t* row = px.at(tile.left, tile.top + y);
        int x = 0;
        while (x < w) {
            if (srfbLoadPixel<P>(row + x * sizeof(P)) != fg) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && srfbLoadPixel<P>(row + x * sizeof(P)) == fg)
                ++x;
            // Column and row share the first byte, width - 1 and height - 1 the second. A run over
            // columns 3 to 7 of row 2 gives 0x32 and 0x40; the low half stays 0 for a height of
            // one.
            m_out[m_pos++] = static_cast<uint8_t>((start << 4) | y);
            m_out[m_pos++] = static_cast<uint8_t>((x - start - 1) << 4);
            ++count;
        }
    }
    m_out[countPos] = static_cast<uint8_t>(count);
}

void EncodeHextile::writeRawTile(const SrfbPixels& px, const GfRect& tile)
{
    const uint32_t rowBytes = static_cast<uint32_t>(tile.width()) * px.bytesPerPixel;
    for (int y = tile.top; y <= tile.bottom; ++y) {
        std::memcpy(m_out + m_pos, px.at(tile.left, y), rowBytes);
        m_pos += rowBytes;
    }
}
