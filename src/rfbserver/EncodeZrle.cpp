#include "rfbserver/EncodeZrle.h"

#include "rfbserver/SrfbUpdateHeader.h"

#include <algorithm>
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
uint32_t hashKey(uint32_t v)
{
    return (v ^ (v >> 8)) & 0xFFFu;
}

uint32_t bitsPerIndex(uint32_t paletteSize)
{
    return paletteSize <= 2 ? 1 : paletteSize <= 4 ? 2 : 4;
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
    auto field = [](uint32_t rightShift, uint32_t shift) -> uint64_t {
        const uint64_t max = rightShift >= 8 ? 0 : 0xFFu >> rightShift;
        return shift >= 32 ? 0 : max << shift;
    };
    const uint64_t bits = field(m_mode.redRightShift, m_mode.redShift)
        | field(m_mode.greenRightShift, m_mode.greenShift) | field(m_mode.blueRightShift, m_mode.blueShift);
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
    m_connection->sendBytes(header, sizeof header);
    m_pos = 0;
    for (int top = rect.top; top <= rect.bottom; top += 64) {
        for (int left = rect.left; left <= rect.right; left += 64) {
            const GfRect tile { left, top, std::min(left + 63, rect.right), std::min(top + 63, rect.bottom) };
            clearPalette();
            const uint32_t n = copyTile<P>(px, tile, tileBuf);
            const int t = analyseTile<P>(tileBuf, n);
            m_out[m_pos++] = static_cast<uint8_t>(t);
            if (t == 1)
                writeSolid<P>();
            else if (t >= 2 && t <= 16)
                writePackedPalette<P>(tileBuf, tile.width(), tile.height());
            else if (t == 128)
                writePlainRle<P>(tileBuf, n);
            else if (t >= 130)
                writePaletteRle<P>(tileBuf, n);
            else
                writeRaw<P>(tileBuf, n);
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
        std::memcpy(out, px.at(tile.left, y), w * sizeof(P));
        out += w;
    }
    return static_cast<uint32_t>(out - tileBuf);
}

// The palette index of v, or 255 when absent (added first when add is set
// and there is room).
template <typename P> int EncodeZrle::lookup(P v, bool add)
{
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
// tile's colours and the estimates are for its size.
template <typename P> int EncodeZrle::analyseTile(P* tileBuf, uint32_t n)
{
    tileBuf[n] = static_cast<P>(tileBuf[n - 1] + 1);
    uint32_t runs = 0;
    uint32_t singles = 0;
    uint32_t size = 0;
    for (uint32_t i = 0; i < n;) {
        const P v = tileBuf[i++];
        if (tileBuf[i] == v) {
            while (tileBuf[i] == v)
                ++i;
            ++runs;
        } else {
            ++singles;
        }
        if (size <= 127) {
            lookup<P>(v, true);
            size = m_paletteSize;
        } else {
            ++size;
        }
    }
    if (size == 1)
        return 1;
    const uint32_t b = sizeof(P);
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
    std::memcpy(m_out + m_pos, reinterpret_cast<const uint8_t*>(&v) + m_cpixelOffset, m_cpixelBytes);
    m_pos += m_cpixelBytes;
}

template <typename P> void EncodeZrle::writeSolid()
{
    writeCpixel<P>(static_cast<P>(m_palette[0]));
}

template <typename P> void EncodeZrle::writePackedPalette(const P* tileBuf, int w, int h)
{
    for (uint32_t i = 0; i < m_paletteSize; ++i)
        writeCpixel<P>(static_cast<P>(m_palette[i]));
    const uint32_t bits = bitsPerIndex(m_paletteSize);
    for (int y = 0; y < h; ++y) {
        uint32_t acc = 0;
        uint32_t filled = 0;
        for (int x = 0; x < w; ++x) {
            const int index = lookup<P>(*tileBuf++, false);
            acc = (acc << bits) | static_cast<uint32_t>(index == 255 ? 0 : index);
            filled += bits;
            if (filled == 8) {
                m_out[m_pos++] = static_cast<uint8_t>(acc);
                acc = 0;
                filled = 0;
            }
        }
        if (filled != 0)
            m_out[m_pos++] = static_cast<uint8_t>(acc << (8 - filled));
    }
}

void EncodeZrle::writeRunLength(uint32_t length)
{
    uint32_t rest = length - 1;
    while (rest > 254) {
        m_out[m_pos++] = 255;
        rest -= 255;
    }
    m_out[m_pos++] = static_cast<uint8_t>(rest);
}

template <typename P> void EncodeZrle::writePlainRle(const P* tileBuf, uint32_t n)
{
    for (uint32_t i = 0; i < n;) {
        const P v = tileBuf[i];
        const uint32_t start = i;
        while (i < n && tileBuf[i] == v)
            ++i;
        writeCpixel<P>(v);
        writeRunLength(i - start);
    }
}

template <typename P> void EncodeZrle::writePaletteRle(const P* tileBuf, uint32_t n)
{
    for (uint32_t i = 0; i < m_paletteSize; ++i)
        writeCpixel<P>(static_cast<P>(m_palette[i]));
    for (uint32_t i = 0; i < n;) {
        const P v = tileBuf[i];
        const uint32_t start = i;
        while (i < n && tileBuf[i] == v)
            ++i;
        const int found = lookup<P>(v, false);
        const uint8_t index = static_cast<uint8_t>(found == 255 ? 0 : found);
        if (i - start == 1) {
            m_out[m_pos++] = index;
        } else {
            m_out[m_pos++] = static_cast<uint8_t>(index + 128);
            writeRunLength(i - start);
        }
    }
}

template <typename P> void EncodeZrle::writeRaw(const P* tileBuf, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        writeCpixel<P>(tileBuf[i]);
}
