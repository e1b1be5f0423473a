#include "rfbclient/DecodeZrle.h"

#include "base/Logger.h"
#include "rfbclient/RfbBuffer.h"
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

// One CPIXEL as the frame stores it (RfbBuffer::stored), without a call:
// runs and solid tiles read them one at a time.
bool DecodeZrle::readCpixel(uint32_t& out)
{
    const uint8_t* p = m_zlib.read(m_cpixelSize);
    if (m_zlib.status() != 0)
        return false;
    out = storedCpixel(p);
    return true;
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
    const uint8_t first = *m_zlib.read(1);
    if (m_zlib.status() != 0)
        return -1;
    if (first != 255)
        return 1 + first;
    int length = 256;
    for (;;) {
        const uint8_t byte = *m_zlib.read(1);
        if (m_zlib.status() != 0)
            return -1;
        length = std::min(length + byte, c_tilePixels + 1);
        if (byte != 255)
            return length;
    }
}

// One row of palette indices, Bits each from each byte's top bits down (the
// bits after the row's last pixel are padding), as palette pixels; false
// when an index lies beyond the palette (the row is then not all written).
template <int Bits> bool DecodeZrle::unpackRow(const uint8_t* packed, int w, int size, uint32_t* out) const
{
    constexpr int perByte = 8 / Bits;
    constexpr unsigned mask = (1u << Bits) - 1;
    const uint32_t* palette = m_palette;
    unsigned beyond = 0;
    const int whole = w / perByte;
    for (int b = 0; b < whole; ++b, out += perByte) {
        const unsigned byte = packed[b];
        for (int k = 0; k < perByte; ++k) {
            const unsigned index = (byte >> (8 - Bits - k * Bits)) & mask;
            beyond |= unsigned(index >= unsigned(size));
            out[k] = palette[index];
        }
    }
    const int tail = w - whole * perByte;
    const unsigned last = tail == 0 ? 0 : packed[whole];
    for (int k = 0; k < tail; ++k) {
        const unsigned index = (last >> (8 - Bits - k * Bits)) & mask;
        beyond |= unsigned(index >= unsigned(size));
        out[k] = palette[index];
    }
    return beyond == 0;
}

// A run's length from the held bytes at p (1 plus the bytes up to and
// including the first below 255, held at one past the tile buffer), p moved
// past them; 0 when they are not all held.
int DecodeZrle::heldRunLength(const uint8_t*& p, const uint8_t* end)
{
    int length = 1;
    for (const uint8_t* q = p; q < end;) {
        const uint8_t byte = *q++;
        length = std::min(length + byte, c_tilePixels + 1);
        if (byte != 255) {
            p = q;
            return length;
        }
    }
    return 0;
}

// The runs of a plain (size 0) or palette run-length tile into the tile
// buffer: 0, or what fails the tile. A last run may reach past the tile into
// the buffer's spare pixels; one beyond the buffer is dropped and ends the
// tile. Items wholly held in the inflate buffer are parsed in place; one
// that straddles its end is read through the refill.
int DecodeZrle::decodeRuns(int size, int pixels, uint32_t* tile)
{
    int filled = 0;
    while (filled < pixels) {
        int held = 0;
        const uint8_t* const start = m_zlib.held(held);
        const uint8_t* const end = start + held;
        const uint8_t* p = start;
        while (filled < pixels) {
            const uint8_t* const item = p;
            uint32_t colour;
            int run = 1;
            if (size == 0) {
                if (end - p <= m_cpixelSize)
                    break;
                colour = storedCpixel(p);
                p += m_cpixelSize;
                run = heldRunLength(p, end);
            } else {
                if (p == end)
                    break;
                const uint8_t byte = *p++;
                if ((byte & 0x7F) >= size)
                    return 1;
                colour = m_palette[byte & 0x7F];
                if (byte & 0x80)
                    run = heldRunLength(p, end);
            }
            if (run == 0) {
                p = item;
                break;
            }
            if (filled + run > c_tilePixels) {
                m_zlib.consume(int(p - start));
                return 0;
            }
            uint32_t* out = tile + filled;
            if (run <= 4) {
                // Short runs, most of a text tile's, without the vector loop.
                out[0] = colour;
                for (int k = 1; k < run; ++k)
                    out[k] = colour;
            } else {
                std::fill(out, out + run, colour);
            }
            filled += run;
        }
        m_zlib.consume(int(p - start));
        if (filled >= pixels)
            break;
        uint32_t colour;
        int run = 1;
        if (size == 0) {
            if (!readCpixel(colour))
                return m_zlib.status();
            run = runLength();
        } else {
            const uint8_t byte = *m_zlib.read(1);
            if (m_zlib.status() != 0)
                return m_zlib.status();
            if ((byte & 0x7F) >= size)
                return 1;
            colour = m_palette[byte & 0x7F];
            if (byte & 0x80)
                run = runLength();
        }
        if (run < 0)
            return m_zlib.status();
        if (filled + run > c_tilePixels)
            return 0;
        std::fill(tile + filled, tile + filled + run, colour);
        filled += run;
    }
    return 0;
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
        if (!readCpixel(colour))
            return m_zlib.status();
        return frame.fill(x, y, w, h, colour);
    } else if (subencoding <= 16) {
        const int size = subencoding;
        if (!readCpixels(m_palette, size))
            return m_zlib.status();
        const int bits = size == 2 ? 1 : size <= 4 ? 2 : 4;
        const int perByte = 8 / bits;
        const int rowBytes = (w + perByte - 1) / perByte;
        for (int row = 0; row < h; ++row) {
            const uint8_t* packed = m_zlib.read(rowBytes);
            if (m_zlib.status() != 0)
                return m_zlib.status();
            uint32_t* out = tile + size_t(row) * w;
            const bool valid = bits == 1 ? unpackRow<1>(packed, w, size, out)
                : bits == 2              ? unpackRow<2>(packed, w, size, out)
                                         : unpackRow<4>(packed, w, size, out);
            if (!valid)
                return 1;
        }
    } else if (subencoding == 128) {
        if (const int result = decodeRuns(0, pixels, tile); result != 0)
            return result;
    } else if (subencoding >= 130) {
        const int size = subencoding - 128;
        if (!readCpixels(m_palette, size))
            return m_zlib.status();
        if (const int result = decodeRuns(size, pixels, tile); result != 0)
            return result;
    } else {
        return 1;
    }
    if (!frame.direct())
        return frame.set(x, y, w, h, tile);
    for (int row = 0; row < h; ++row)
        std::memcpy(frame.row(x, y + row, w), tile + size_t(row) * w, size_t(w) * 4);
    return 0;
}
