#include "rfbclient/DecodeZrle.h"

#include "base/Logger.h"
#include "rfbclient/RfbStream.h"
#include "rfbclient/RfbWire.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

DecodeZrle::DecodeZrle(RfbBuffer* buffer, int bytesPerPixel, RfbStream* stream)
    : RfbDecoder(buffer, bytesPerPixel, stream)
    , m_cpixelSize(m_bytesPerPixel == 4 ? 3 : 2)
    , m_src(c_initialCapacity)
    , m_tile(c_tilePixels)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "DecodeZrle::Init");
}

uint64_t DecodeZrle::maxLength(int w, int h, int cpixelSize)
{
    // The largest tile form: a full palette and a run item for every pixel.
    const uint64_t tiles = uint64_t((w + 63) / 64) * uint64_t((h + 63) / 64);
    const uint64_t raw = tiles * (1 + 127 * uint64_t(cpixelSize)) + uint64_t(w) * h * (cpixelSize + 1);
    // Stored deflate blocks cost 5 bytes in 16 KiB, plus the flush markers.
    return raw + raw / 16 + 4096;
}

bool DecodeZrle::resizeSrc(unsigned length)
{
    if (length < m_capacity)
        return true;
    unsigned capacity = m_capacity;
    while (capacity < length)
        capacity += c_capacityStep;
    try {
        m_src.assign(capacity, 0);
        m_capacity = capacity;
    } catch (const std::bad_alloc&) {
        m_src.clear();
        m_capacity = 0;
        return false;
    }
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "DecodeZrle::resizeSrc %d", int(m_capacity));
    return true;
}

int DecodeZrle::Decode(int x, int y, int w, int h)
{
    uint8_t word[4];
    const uint32_t length = rfbWire::get32(m_stream->readBytes(word, 4));
    int result = 0;
    if (streamFailed() || length > maxLength(w, h, m_cpixelSize) || length > unsigned(INT_MAX) || !resizeSrc(length)) {
        result = 1;
    } else {
        m_stream->readBytes(m_src.data(), int(length));
        result = streamFailed() ? 1 : m_zlib.setInput(m_src.data(), length);
    }
    RfbRectWriter frame(m_buffer, x, y, w, h);
    for (int ty = y; ty < y + h && result == 0; ty += 64) {
        const int th = std::min(64, y + h - ty);
        for (int tx = x; tx < x + w && result == 0; tx += 64)
            result = decodeTile(frame, tx, ty, std::min(64, x + w - tx), th);
    }
    if (result != 0)
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error, "DecodeZrle::Decode ERROR %d,%d,%d,%d", x, y, w, h);
    return result;
}

bool DecodeZrle::readCpixels(uint32_t* out, int n)
{
    const uint8_t* bytes = m_zlib.read(n * m_cpixelSize);
    if (m_zlib.status() != 0)
        return false;
    convertStored(bytes, m_cpixelSize, out, n);
    return true;
}

// 1 plus the following bytes up to and including the first below 255 (the
// sum held at one past the tile buffer, which no run may fill); -1 when the
// stream fails.
int DecodeZrle::runLength()
{
    int length = 1;
    for (;;) {
        const uint8_t byte = *m_zlib.read(1);
        if (m_zlib.status() != 0)
            return -1;
        length = std::min(length + byte, c_tilePixels + 1);
        if (byte != 255)
            return length;
    }
}

int DecodeZrle::decodeTile(RfbRectWriter& frame, int x, int y, int w, int h)
{
    const uint8_t subencoding = *m_zlib.read(1);
    if (m_zlib.status() != 0)
        return m_zlib.status();
    const int pixels = w * h;
    uint32_t* tile = m_tile.data();
    if (subencoding == 0) {
        if (!readCpixels(tile, pixels))
            return m_zlib.status();
    } else if (subencoding == 1) {
        uint32_t colour;
        if (!readCpixels(&colour, 1))
            return m_zlib.status();
        return frame.fill(x, y, w, h, colour);
    } else if (subencoding <= 16) {
        const int size = subencoding;
        if (!readCpixels(m_palette, size))
            return m_zlib.status();
        const int bits = size == 2 ? 1 : size <= 4 ? 2 : 4;
        const int perByte = 8 / bits;
        const int rowBytes = (w + perByte - 1) / perByte;
        const int mask = (1 << bits) - 1;
        for (int row = 0; row < h; ++row) {
            const uint8_t* packed = m_zlib.read(rowBytes);
            if (m_zlib.status() != 0)
                return m_zlib.status();
            // Each byte's indices from its top bits down; the bits after
            // the row's last pixel are padding.
            uint32_t* out = tile + size_t(row) * w;
            int i = 0;
            for (int b = 0; b < rowBytes; ++b)
                for (int shift = 8 - bits; shift >= 0 && i < w; shift -= bits, ++i) {
                    const int index = (packed[b] >> shift) & mask;
                    if (index >= size)
                        return 1;
                    out[i] = m_palette[index];
                }
        }
    } else if (subencoding == 128) {
        int filled = 0;
        while (filled < pixels) {
            uint32_t colour;
            if (!readCpixels(&colour, 1))
                return m_zlib.status();
            const int run = runLength();
            if (run < 0)
                return m_zlib.status();
            // A last run may reach past the tile into the buffer's spare
            // pixels; one beyond the buffer is dropped and ends the tile.
            if (filled + run > c_tilePixels)
                break;
            std::fill(tile + filled, tile + filled + run, colour);
            filled += run;
        }
    } else if (subencoding >= 130) {
        const int size = subencoding - 128;
        if (!readCpixels(m_palette, size))
            return m_zlib.status();
        int filled = 0;
        while (filled < pixels) {
            const uint8_t item = *m_zlib.read(1);
            if (m_zlib.status() != 0)
                return m_zlib.status();
            const int index = item & 0x7F;
            if (index >= size)
                return 1;
            int run = 1;
            if (item & 0x80) {
                run = runLength();
                if (run < 0)
                    return m_zlib.status();
            }
            if (filled + run > c_tilePixels)
                break;
            std::fill(tile + filled, tile + filled + run, m_palette[index]);
            filled += run;
        }
    } else {
        return 1;
    }
    if (!frame.direct())
        return frame.set(x, y, w, h, tile);
    for (int row = 0; row < h; ++row)
        std::memcpy(frame.row(x, y + row, w), tile + size_t(row) * w, size_t(w) * 4);
    return 0;
}
