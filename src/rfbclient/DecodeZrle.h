// Encoding 16, ZRLE: a 32-bit length and that much zlib data of the
// connection's one inflate stream, holding 64 x 64 tiles (the last column
// and row narrower), each raw, solid, packed palette, plain run-length or
// palette run-length. Pixels are CPIXELs: 3 bytes at 4 bytes per pixel.
//
// Every palette index is checked against its palette and every run against
// the tile buffer (a tile and 8 spare pixels: a last run reaching past the
// tile is taken, one beyond the buffer is dropped and ends the tile), and the
// length against what the rectangle can need, so a server cannot make the
// client allocate more than its frame calls for.
#pragma once

#include "rfbclient/RfbBuffer.h"
#include "rfbclient/RfbDecoder.h"
#include "rfbclient/RfbRectWriter.h"
#include "rfbclient/ZlibStreamIn.h"

#include <vector>

class DecodeZrle : public RfbDecoder {
public:
    static constexpr unsigned c_initialCapacity = 49152;
    static constexpr unsigned c_capacityStep = 16384;
    static constexpr int c_tilePixels = 64 * 64 + 8;

    DecodeZrle(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream);
    int Decode(int x, int y, int w, int h) override;

    // The most compressed bytes a rectangle of w x h may carry.
    static uint64_t maxLength(int w, int h, int cpixelSize);
    unsigned capacity() const { return m_capacity; }

private:
    // A tile is built of pixels as the frame stores them (RfbBuffer::stored,
    // which a second time leaves as they are) and copied in row by row.
    int decodeTile(RfbRectWriter& frame, int x, int y, int w, int h);
    bool readCpixels(uint32_t* out, int n);
    bool readCpixel(uint32_t& out);
    uint32_t storedCpixel(const uint8_t* p) const
    {
        return RfbBuffer::stored(m_cpixelSize == 2 ? pixel16(p[0], p[1]) : pixel24(p[0], p[1], p[2]));
    }
    template <bool Palette> int decodeRuns(int size, int pixels, uint32_t* tile);
    static int heldRunLength(const uint8_t*& p, const uint8_t* end);
    template <int Bits> int decodePacked(int size, int w, int h, uint32_t* tile);
    template <int Bits> void fillByteTable(int size);
    template <int Bits> bool unpackRow(const uint8_t* packed, int w, uint32_t* out) const;
    int runLength();
    bool resizeSrc(unsigned length);

    int m_cpixelSize;
    ZlibStreamIn m_zlib;
    std::vector<uint8_t> m_src;
    unsigned m_capacity = c_initialCapacity;
    // Palette entries past the palette: bit 0 set, which no stored pixel
    // has.
    static constexpr uint32_t c_beyond = 1;
    static constexpr int c_paletteEntries = 128;
    uint32_t m_palette[c_paletteEntries] = {};
    // Each byte's pixels of a packed palette tile (8 at 1 bit an index).
    uint32_t m_bytePixels[256 * 8] = {};
    std::vector<uint32_t> m_tile;
};
