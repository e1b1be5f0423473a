// Raw encoding (0): the rectangle's pixels row by row, as they stand in the
// conversion buffer, sent in pieces of about 512 bytes.
#pragma once

#include "graphics/GfRect.h"
#include "rfbserver/SrfbPixels.h"
#include "rfbserver/SrfbSink.h"
#include "rfbserver/rfbColorMode.h"

#include <cstdint>

class EncodeRaw {
public:
    EncodeRaw(SrfbSink* connection, SrfbPixelSource* copier);
    virtual ~EncodeRaw() = default;

    void setColorMode(const rfbColorMode* mode) { m_mode = *mode; }
    // 0 when the update was sent, 1 when nothing was (no buffer, a pixel size
    // other than 8, 16 or 32 bits, or a rectangle not on the screen).
    int encode(const GfRect& rect);

private:
    void flush();

    rfbColorMode m_mode;
    SrfbSink* m_connection;
    SrfbPixelSource* m_copier;
    uint32_t m_pos = 0;
    uint8_t m_out[2048];
};
