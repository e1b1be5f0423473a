// ZRLE encoding (16): 64 x 64 tiles, each solid, packed palette, plain
// run-length, palette run-length or raw, chosen from size estimates, all
// through the connection's one deflate stream.
#pragma once

#include "graphics/GfRect.h"
#include "rfbserver/SrfbPixels.h"
#include "rfbserver/SrfbSink.h"
#include "rfbserver/ZlibStreamOut.h"
#include "rfbserver/rfbColorMode.h"

#include <cstdint>
#include <memory>

class EncodeZrle {
public:
    EncodeZrle(SrfbSink* connection, SrfbPixelSource* copier);
    virtual ~EncodeZrle() = default;

    void setColorMode(const rfbColorMode* mode);
    // 0 when the update was sent, 1 when nothing was (no buffer, a pixel size
    // other than 8, 16 or 32 bits, or a rectangle not on the screen).
    int encode(const GfRect& rect);

private:
    template <typename P> void encodeAs(const SrfbPixels& px, const GfRect& rect, P* tileBuf);
    template <typename P> uint32_t copyTile(const SrfbPixels& px, const GfRect& tile, P* tileBuf);
    template <typename P> int analyseTile(P* tileBuf, uint32_t n);
    template <typename P> int lookup(P v, bool add);
    template <typename P> void writeCpixel(P v);
    template <typename P> void writeSolid();
    template <typename P> void writePackedPalette(int w, int h);
    template <typename P> void writePlainRle();
    template <typename P> void writePaletteRle();
    template <typename P> void writeRaw(const P* tileBuf, uint32_t n);
    void writeRunLength(uint32_t length);
    void clearPalette();
    void compressBuffered();

    rfbColorMode m_mode;
    SrfbSink* m_connection;
    SrfbPixelSource* m_copier;
    std::unique_ptr<ZlibStreamOut> m_stream;

    // Open addressing: 4096 hash slots and 128 for the walk past the end.
    uint8_t m_paletteIndex[4224];
    uint32_t m_paletteKey[4224];
    uint32_t m_palette[128];
    uint32_t m_paletteSize = 0;

    // One tile's pixels, each buffer with room for the sentinel and for a
    // word read past it (runs are found 8 bytes at a time).
    uint8_t m_tile8[4096 + 16] = {};
    uint16_t m_tile16[4096 + 16] = {};
    uint32_t m_tile32[4096 + 16] = {};

    // The tile's runs as the analysis found them, for the writers: each
    // run's pixel, length and palette index (255: not in the palette).
    uint32_t m_runValue[4096];
    uint16_t m_runLength[4096];
    uint8_t m_runIndex[4096];
    uint32_t m_runCount = 0;

    // A compressed pixel: bytes taken from offset of each buffer pixel.
    uint32_t m_cpixelBytes = 2;
    uint32_t m_cpixelOffset = 0;

    uint32_t m_pos = 0;
    uint8_t m_out[32768];
};
