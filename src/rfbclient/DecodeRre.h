// Encoding 2, RRE: a background and sub-rectangles of 16-bit geometry,
// each of which must lie inside its rectangle.
#pragma once

#include "rfbclient/RfbDecoder.h"

class DecodeRre : public RfbDecoder {
public:
    DecodeRre(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream);
    int Decode(int x, int y, int w, int h) override;

protected:
    // initName: the line that names the decoder when it is made.
    DecodeRre(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream, const char* initName);
    // The body shared with CoRRE, whose geometry is one byte a field.
    int decodeSubrects(int x, int y, int w, int h, int fieldBytes, const char* errorFormat);

private:
    // Sub-rectangles read at once: a pixel of up to 4 bytes and four fields
    // of up to 2.
    static constexpr int c_batch = 512;
    uint8_t m_items[c_batch * (4 + 4 * 2)] = {};
};
