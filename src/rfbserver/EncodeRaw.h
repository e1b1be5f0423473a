// Raw encoding (0): the rectangle's pixels row by row, as they stand in the
// conversion buffer. The header and the rows go to the connection as one list
// of pieces (rows that follow each other in memory as one piece), so the
// socket takes the whole update in one system call and no pixel is copied.
#pragma once

#include "graphics/GfRect.h"
#include "rfbserver/SrfbPixels.h"
#include "rfbserver/SrfbSink.h"
#include "rfbserver/rfbColorMode.h"

#include <cstdint>
#include <vector>

class EncodeRaw {
public:
    EncodeRaw(SrfbSink* connection, SrfbPixelSource* copier);
    virtual ~EncodeRaw() = default;

    void setColorMode(const rfbColorMode* mode) { m_mode = *mode; }
    // 0 when the update was sent, 1 when nothing was (no buffer, a pixel size
    // other than 8, 16 or 32 bits, or a rectangle not on the screen).
    int encode(const GfRect& rect);

private:
    rfbColorMode m_mode;
    SrfbSink* m_connection;
    SrfbPixelSource* m_copier;
    uint8_t m_out[16]; // the header
    std::vector<iovec> m_pieces; // kept between updates: no allocation per update
};
