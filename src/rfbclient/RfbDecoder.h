// The common part of the rectangle decoders: the frame buffer they write to,
// the connection's bytes per pixel (2 for big-endian RGB565, 4 for
// big-endian 888 in 32 bits) and the stream they read exactly one
// rectangle's data from. A decoder returns 0, or non-zero when a write was
// refused or the data was invalid; the protocol then ends the connection, so
// the bytes not read never matter.
#pragma once

#include <cstdint>
#include <vector>

class RfbBuffer;
class RfbStream;

class RfbDecoder {
public:
    RfbDecoder(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream);
    virtual ~RfbDecoder();
    RfbDecoder(const RfbDecoder&) = delete;
    RfbDecoder& operator=(const RfbDecoder&) = delete;

    virtual int Decode(int x, int y, int w, int h) = 0;

    // A wire pixel as 0x00RRGGBB: 16-bit values keep their 5 and 6 bits in
    // the top of each byte, 32-bit values take bytes 1 to 3.
    static uint32_t pixel16(uint8_t hi, uint8_t lo)
    {
        return (uint32_t(hi & 0xF8) << 16) | (uint32_t(hi & 0x07) << 13) | (uint32_t(lo & 0xE0) << 5)
            | (uint32_t(lo & 0x1F) << 3);
    }
    static uint32_t pixel24(uint8_t c0, uint8_t c1, uint8_t c2)
    {
        return (uint32_t(c0) << 16) | (uint32_t(c1) << 8) | c2;
    }
    // n wire pixels of size bytes each (2, 3 or 4) at in to out.
    static void convert(const uint8_t* in, int size, uint32_t* out, int n);
    // The same, straight to the pixels as the frame stores them
    // (RfbBuffer::stored).
    static void convertStored(const uint8_t* in, int size, uint32_t* out, int n);

protected:
    // The wire pixel of the connection's size at p.
    uint32_t pixelAt(const uint8_t* p) const
    {
        return m_bytesPerPixel == 2 ? pixel16(p[0], p[1]) : pixel24(p[1], p[2], p[3]);
    }
    uint32_t readPixel();
    bool streamFailed() const;

    RfbBuffer* m_buffer;
    int m_bytesPerPixel;
    RfbStream* m_stream;
};
