/*
 * Encodes a rectangle as 64 x 64 tiles and passes them through a zlib stream that lives as long as
 * the encoder. For each tile encodeAs clears the palette, copies the pixels together, has
 * analyseTile pick the cheapest form by estimate, and calls the matching writer. analyseTile
 * leaves the palette and the run lists in members that the palette and run-length writers read, so
 * it must run before them on the same tile. Output gathers in m_out and is compressed in batches.
 */
#include "rfbserver/EncodeZrle.h"

#include "rfbserver/SrfbUpdateHeader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
uint32_t hashKey(uint8_t v)
{
    return v;
}
uint32_t hashKey(uint16_t v)
{
    return ((v & 0xFFFu) ^ (v >> 8)) & 0xFFFu;
}
// Folds the second byte onto the lowest and keeps 12 bits: 0x123456 gives 0x662. Colours that
// collide are told apart by the stored key in lookup.
uint32_t hashKey(uint32_t v)
{
    return (v ^ (v >> 8)) & 0xFFFu;
}

uint32_t bitsPerIndex(uint32_t paletteSize)
{
    return paletteSize <= 2 ? 1 : paletteSize <= 4 ? 2 : 4;
}

// The first index from i whose pixel differs from v: the tile's sentinel
// ends every run. Eight bytes are compared at a time, so the buffer holds
// a word past the sentinel.
template <typename P> uint32_t runEnd(const P* buf, uint32_t i, P v)
{
    // Repeats v across all 64 bits: the quotient has a one at the bottom of each pixel's place, so
    // the 8-bit value 0x12 becomes 0x1212121212121212.
    const uint64_t splat = uint64_t(v) * (~uint64_t(0) / uint64_t(static_cast<P>(~P(0))));
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buf + i);
    for (;; bytes += 8, i += 8 / sizeof(P)) {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        const uint64_t diff = word ^ splat;
        if (diff == 0)
            continue;
        // The first differing pixel in memory sits in the low bits on a little-endian machine and
        // in the high bits otherwise. With 16-bit pixels a first difference at bit 37 means pixel
        // 37 / 16 = 2 of this word.
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
        return i + static_cast<uint32_t>(bit) / (8 * sizeof(P));
    }
}
} // namespace

EncodeZrle::EncodeZrle(SrfbSink* connection, SrfbPixelSource* copier)
    : m_connection(connection)
    , m_copier(copier)
    , m_stream(std::make_unique<ZlibStreamOut>(connection))
{
    clearPalette();
}

// A 32-bit pixel travels as three bytes when its colour bits fit in three of
// its four bytes (the client's rule); those are the first three of the pixel
// as it lies in the buffer or the last three, by byte order. Other 32-bit
// formats keep all four bytes.
void EncodeZrle::setColorMode(const rfbColorMode* mode)
{
    m_mode = *mode;
    m_cpixelBytes = rfbBytesPerPixel(m_mode.bitsPerPixel);
    m_cpixelOffset = 0;
    if (m_mode.bitsPerPixel != 32 || !m_mode.trueColour || m_mode.depth > 24)
        return;
    // The bits one colour can occupy in the pixel: a right shift of 3 leaves the five bits 0x1F,
    // moved up to the colour's place.
    auto field = [](uint32_t rightShift, uint32_t shift) -> uint64_t {
        const uint64_t max = rightShift >= 8 ? 0 : 0xFFu >> rightShift;
        return shift >= 32 ? 0 : max << shift;
    };
    const uint64_t bits = field(m_mode.redRightShift, m_mode.redShift)
        | field(m_mode.greenRightShift, m_mode.greenShift) | field(m_mode.blueRightShift, m_mode.blueShift);
    // Shifts of 16, 8 and 0 with full 8-bit colours give 0xFFFFFF, which leaves the top byte
    // unused; shifts of 24, 16 and 8 give 0xFFFFFF00, which leaves the lowest unused. The offset
    // then skips the unused byte where it comes first in memory.
    const bool low3 = bits <= 0xFFFFFFu;
    const bool high3 = (bits & 0xFFu) == 0 && bits <= 0xFFFFFFFFu;
    if (low3) {
        m_cpixelBytes = 3;
        m_cpixelOffset = m_mode.bigEndian ? 1 : 0;
    } else if (high3) {
        m_cpixelBytes = 3;
        m_cpixelOffset = m_mode.bigEndian ? 0 : 1;
    }
}

void EncodeZrle::clearPalette()
{
    // 255 marks a free slot and cannot be a real index, since lookup stops adding at 128 colours.
    // The keys need no clearing, being read only where the slot is taken.
    std::memset(m_paletteIndex, 255, sizeof m_paletteIndex);
    m_paletteSize = 0;
}

void EncodeZrle::compressBuffered()
{
    if (m_pos != 0)
        m_stream->compress(m_out, m_pos);
    m_pos = 0;
}

int EncodeZrle::encode(const GfRect& rect)
{
    const uint32_t bytes = rfbBytesPerPixel(m_mode.bitsPerPixel);
    const SrfbPixels px = m_copier->pixels();
    if (!px.holds(rect, bytes))
        return 1;
    if (bytes == 1)
        encodeAs<uint8_t>(px, rect, m_tile8);
    else if (bytes == 2)
        encodeAs<uint16_t>(px, rect, m_tile16);
    else
        encodeAs<uint32_t>(px, rect, m_tile32);
    if (rect.width() == px.screenWidth)
        srfbLogFullWidth("EncodeZrle", rect, m_mode.bitsPerPixel, m_connection->bytesSent());
    return 0;
}

template <typename P> void EncodeZrle::encodeAs(const SrfbPixels& px, const GfRect& rect, P* tileBuf)
{
    uint8_t header[c_SrfbUpdateHeaderSize];
    srfbWriteUpdateHeader(header, rect, c_SrfbEncodingZrle);
    // The header bypasses the compressor and must reach the connection before any of the tile
    // data.
    m_connection->sendBytes(header, sizeof header);
    m_pos = 0;
    for (int top = rect.top; top <= rect.bottom; top += 64) {
        for (int left = rect.left; left <= rect.right; left += 64) {
            const GfRect tile { left, top, std::min(left + 63, rect.right), std::min(top + 63, rect.bottom) };
            clearPalette();
            const uint32_t n = copyTile<P>(px, tile, tileBuf);
            const int t = analyseTile<P>(tileBuf, n);
            // The type byte also carries the palette size: 2 to 16 is a packed palette of that
            // many colours, 130 and up a run-length palette of t - 128. 0 means raw, 1 solid and
            // 128 plain runs.
            m_out[m_pos++] = static_cast<uint8_t>(t);
            if (t == 1)
                writeSolid<P>();
            else if (t >= 2 && t <= 16)
                writePackedPalette<P>(tile.width(), tile.height());
            else if (t == 128)
                writePlainRle<P>();
            else if (t >= 130)
                writePaletteRle<P>();
            else
                writeRaw<P>(tileBuf, n);
            // Fewer than 4096 bytes are pending when a tile starts, so m_out must hold that plus a
            // whole tile; a raw one of 32-bit pixels can take 16385 bytes with its type byte.
            if (m_pos >= 4096)
                compressBuffered();
        }
    }
    compressBuffered();
    m_stream->flush();
}

template <typename P> uint32_t EncodeZrle::copyTile(const SrfbPixels& px, const GfRect& tile, P* tileBuf)
{
    const uint32_t w = static_cast<uint32_t>(tile.width());
    P* out = tileBuf;
    for (int y = tile.top; y <= tile.bottom; ++y) {
        // Rows are packed without gaps, which lets a run go on from the end of one row into the
        // next.
        std::memcpy(out, px.at(tile.left, y), w * sizeof(P));
        out += w;
    }
    return static_cast<uint32_t>(out - tileBuf);
}

// The palette index of v, or 255 when absent (added first when add is set
// and there is room).
template <typename P> int EncodeZrle::lookup(P v, bool add)
{
    // Probes upward from the hash slot without wrapping round. Entries are never removed singly,
    // so the first free slot proves that v is absent.
    for (uint32_t slot = hashKey(v); slot < sizeof m_paletteIndex; ++slot) {
        if (m_paletteIndex[slot] == 255) {
            if (!add || m_paletteSize >= 128)
                return 255;
            m_paletteIndex[slot] = static_cast<uint8_t>(m_paletteSize);
            m_paletteKey[slot] = v;
            m_palette[m_paletteSize] = v;
            return static_cast<int>(m_paletteSize++);
        }
        if (m_paletteKey[slot] == v)
            return m_paletteIndex[slot];
    }
    return 255;
}

// Only the tile's own pixels are analysed, so the palette holds exactly the
// tile's colours and the estimates are for its size. The runs are kept for
// the writers.
template <typename P> int EncodeZrle::analyseTile(P* tileBuf, uint32_t n)
{
    // The sentinel differs from the last pixel even when the addition wraps (255 becomes 0 for
    // 8-bit pixels), so the last run ends at n. tileBuf must have room for it.
    tileBuf[n] = static_cast<P>(tileBuf[n - 1] + 1);
    uint32_t runs = 0;
    uint32_t singles = 0;
    uint32_t size = 0;
    uint32_t k = 0;
    for (uint32_t i = 0; i < n; ++k) {
        const P v = tileBuf[i];
        const uint32_t end = runEnd<P>(tileBuf, i + 1, v);
        if (end - i > 1)
            ++runs;
        else
            ++singles;
        int index = 255;
        if (size <= 127) {
            index = lookup<P>(v, true);
            size = m_paletteSize;
        } else {
            // Past 127 colours the size serves only to rule out the palette forms, so further runs
            // are counted without a lookup and keep index 255.
            ++size;
        }
        m_runValue[k] = v;
        m_runLength[k] = static_cast<uint16_t>(end - i);
        m_runIndex[k] = static_cast<uint8_t>(index);
        i = end;
    }
    m_runCount = k;
    if (size == 1)
        return 1;
    const uint32_t b = sizeof(P);
    // Plain runs cost a pixel and a length byte each. In palette form a single costs one byte, a
    // longer run two, plus the palette. With 16-bit pixels, 20 colours, 30 runs and 40 singles
    // that is 210 against 40 + 60 + 40 = 140, so the result is 128 + 20 = 148.
    const uint32_t plain = (b + 1) * (runs + singles);
    const uint32_t paletteRle = singles + 2 * runs + b * size;
    const uint32_t raw = n * b;
    if (size <= 16) {
        const uint32_t packed = n / bitsPerIndex(size) + b * size;
        if (std::min(plain, packed) <= paletteRle)
            return packed <= plain ? static_cast<int>(size) : 128;
        return 128 + static_cast<int>(size);
    }
    if (size <= 127) {
        if (std::min(plain, raw) <= paletteRle)
            return plain < raw ? 128 : 0;
        return 128 + static_cast<int>(size);
    }
    return plain < raw ? 128 : 0;
}

template <typename P> void EncodeZrle::writeCpixel(P v)
{
    // Copies from the pixel's bytes in memory, so the client's byte order is kept; 8-bit and
    // 16-bit pixels go whole, with offset 0.
    std::memcpy(m_out + m_pos, reinterpret_cast<const uint8_t*>(&v) + m_cpixelOffset, m_cpixelBytes);
    m_pos += m_cpixelBytes;
}

template <typename P> void EncodeZrle::writeSolid()
{
    writeCpixel<P>(static_cast<P>(m_palette[0]));
}

// Rebuilds each pixel's palette index from the stored runs, so no colour is looked up again.
template <typename P> void EncodeZrle::writePackedPalette(int w, int h)
{
    for (uint32_t i = 0; i < m_paletteSize; ++i)
        writeCpixel<P>(static_cast<P>(m_palette[i]));
    const uint32_t bits = bitsPerIndex(m_paletteSize);
    const uint16_t* length = m_runLength;
    const uint8_t* index = m_runIndex;
    uint32_t left = *length;
    for (int y = 0; y < h; ++y) {
        uint32_t acc = 0;
        uint32_t filled = 0;
        for (int x = 0; x < w; ++x) {
            // The next run is fetched only when a pixel needs it, so the pointers do not pass the
            // last run. What is left of a run carries over into the next row.
            if (left == 0) {
                left = *++length;
                ++index;
            }
            --left;
            acc = (acc << bits) | (*index == 255 ? 0u : *index);
            filled += bits;
            if (filled == 8) {
                m_out[m_pos++] = static_cast<uint8_t>(acc);
                acc = 0;
                filled = 0;
            }
        }
        // Each row ends on a whole byte. Five pixels of 2 bits fill one byte and leave 2 bits,
        // which move up by 6 in the second.
        if (filled != 0)
            m_out[m_pos++] = static_cast<uint8_t>(acc << (8 - filled));
    }
}

void EncodeZrle::writeRunLength(uint32_t length)
{
    // The length less one is sent as bytes that add up to it, and a byte below 255 ends the sum:
    // 600 gives 255, 255, 89, and 256 gives 255, 0. A length of 0 would wrap round, but each
    // stored run has at least one pixel.
    uint32_t rest = length - 1;
    while (rest > 254) {
        m_out[m_pos++] = 255;
        rest -= 255;
    }
    m_out[m_pos++] = static_cast<uint8_t>(rest);
}

template <typename P> void EncodeZrle::writePlainRle()
{
    for (uint32_t k = 0; k < m_runCount; ++k) {
        writeCpixel<P>(static_cast<P>(m_runValue[k]));
        writeRunLength(m_runLength[k]);
    }
}

template <typename P> void EncodeZrle::writePaletteRle()
{
    for (uint32_t i = 0; i < m_paletteSize; ++i)
        writeCpixel<P>(static_cast<P>(m_palette[i]));
    for (uint32_t k = 0; k < m_runCount; ++k) {
        const uint8_t index = m_runIndex[k] == 255 ? 0 : m_runIndex[k];
        // The top bit tells the client whether a length follows: index 3 alone is the byte 3,
        // while ten pixels of it are 131 and 9. The palette has at most 127 colours here, so
        // adding 128 still fits a byte.
        if (m_runLength[k] == 1) {
            m_out[m_pos++] = index;
        } else {
            m_out[m_pos++] = static_cast<uint8_t>(index + 128);
            writeRunLength(m_runLength[k]);
        }
    }
}

template <typename P> void EncodeZrle::writeRaw(const P* tileBuf, uint32_t n)
{
    // Pixels go one by one because a 32-bit pixel may be sent as only three of its bytes.
    for (uint32_t i = 0; i < n; ++i)
        writeCpixel<P>(tileBuf[i]);
}
