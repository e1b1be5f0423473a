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

namespace {

// Four pixels in one store: a vector of the compiler's, so that it is one
// store on every target.
using Pixels4 = uint32_t __attribute__((vector_size(16)));

// A run of one colour: single stores below 4 pixels, else 8 a loop step,
// perhaps 4 more, and one last store of the run's last 4 overlapping those
// before, so that nothing past the run is written (the tile buffer beyond a
// run keeps what it held) and no end is left to finish pixel by pixel.
void fillRun(uint32_t* out, int run, uint32_t colour)
{
    if (run < 4) {
        out[0] = colour;
        if (run > 1)
            out[1] = colour;
        if (run > 2)
            out[2] = colour;
        return;
    }
    const Pixels4 four = { colour, colour, colour, colour };
    uint32_t* const last = out + run - 4;
    for (; out + 4 < last; out += 8) {
        std::memcpy(out, &four, sizeof four);
        std::memcpy(out + 4, &four, sizeof four);
    }
    if (out < last)
        std::memcpy(out, &four, sizeof four);
    std::memcpy(last, &four, sizeof four);
}

} // namespace

// One row of palette indices, Bits each from each byte's top bits down (the
// bits after the row's last pixel are padding), as palette pixels through
// the table of each byte's pixels; false when an index lies beyond the
// palette (the row is then not all written). Entries beyond the palette
// hold c_beyond, no stored pixel (RfbBuffer::stored clears bit 0), so one
// OR of all written tells.
template <int Bits> bool DecodeZrle::unpackRow(const uint8_t* packed, int w, uint32_t* out) const
{
    constexpr int perByte = 8 / Bits;
    const uint32_t* const table = m_bytePixels;
    Pixels4 seen4 = {};
    uint32_t seen = 0;
    const int whole = w / perByte;
    for (int b = 0; b < whole; ++b, out += perByte) {
        const uint32_t* entry = table + packed[b] * perByte;
        std::memcpy(out, entry, perByte * 4);
        // At 1 bit the palette is 2 (a palette of 1 is a solid tile): no
        // index lies beyond it.
        if constexpr (Bits == 2) {
            Pixels4 four;
            std::memcpy(&four, entry, sizeof four);
            seen4 |= four;
        } else if constexpr (Bits == 4) {
            seen |= entry[0] | entry[1];
        }
    }
    const int tail = w - whole * perByte;
    if (tail > 0) {
        const uint32_t* entry = table + packed[whole] * perByte;
        for (int k = 0; k < tail; ++k) {
            out[k] = entry[k];
            seen |= entry[k];
        }
    }
    seen |= seen4[0] | seen4[1] | seen4[2] | seen4[3];
    return (seen & c_beyond) == 0;
}

// The table of each byte's pixels for a palette of Bits an index, the
// palette's entries up to 1 << Bits filled with c_beyond: each nibble's
// pixels first, then each byte's as its two nibbles'.
template <int Bits> void DecodeZrle::fillByteTable(int size)
{
    constexpr int perNibble = 4 / Bits;
    constexpr unsigned mask = (1u << Bits) - 1;
    std::fill(m_palette + size, m_palette + (1 << Bits), c_beyond);
    uint32_t nibbles[16 * perNibble];
    for (unsigned nibble = 0; nibble < 16; ++nibble)
        for (int k = 0; k < perNibble; ++k)
            nibbles[nibble * perNibble + k] = m_palette[(nibble >> (4 - Bits - k * Bits)) & mask];
    uint32_t* entry = m_bytePixels;
    for (unsigned byte = 0; byte < 256; ++byte, entry += 2 * perNibble) {
        std::memcpy(entry, nibbles + (byte >> 4) * perNibble, perNibble * 4);
        std::memcpy(entry + perNibble, nibbles + (byte & 15) * perNibble, perNibble * 4);
    }
}

// A run's length from the held bytes at p (1 plus the bytes up to and
// including the first below 255, held at one past the tile buffer), p moved
// past them; 0 when they are not all held.
int DecodeZrle::heldRunLength(const uint8_t*& p, const uint8_t* end)
{
    if (p < end && *p != 255)
        return 1 + *p++;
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

// The runs of a plain (Palette false, size 0) or palette run-length tile
// into the tile buffer: 0, or what fails the tile. A last run may reach past
// the tile into the buffer's spare pixels; one beyond the buffer is dropped
// and ends the tile. Items wholly held in the inflate buffer are parsed in
// place, a palette item without a run in one store; one that straddles the
// buffer's end is read through the refill. The palette's entries past its
// size hold c_beyond: an index beyond it shows in the OR of the colours
// taken, checked before anything else can end the tile, so that the tile
// fails as it would at that index.
template <bool Palette> int DecodeZrle::decodeRuns(int size, int pixels, uint32_t* tile)
{
    if constexpr (Palette)
        std::fill(m_palette + size, m_palette + c_paletteEntries, c_beyond);
    const uint32_t* const palette = m_palette;
    const int cpixelSize = m_cpixelSize;
    uint32_t* out = tile;
    uint32_t* const stop = tile + pixels;
    uint32_t* const bufferEnd = tile + c_tilePixels;
    uint32_t seen = 0;
    while (out < stop) {
        int held = 0;
        const uint8_t* const start = m_zlib.held(held);
        const uint8_t* const end = start + held;
        const uint8_t* p = start;
        while (out < stop) {
            uint32_t colour;
            const uint8_t* q = p;
            if constexpr (Palette) {
                if (q == end)
                    break;
                const unsigned byte = *q++;
                colour = palette[byte & 0x7F];
                seen |= colour;
                if ((byte & 0x80) == 0) {
                    *out++ = colour;
                    p = q;
                    continue;
                }
            } else {
                if (end - q <= cpixelSize)
                    break;
                colour = storedCpixel(q);
                q += cpixelSize;
            }
            const int run = heldRunLength(q, end);
            if (run == 0)
                break;
            p = q;
            if (run > bufferEnd - out) {
                m_zlib.consume(int(p - start));
                return (seen & c_beyond) != 0 ? 1 : 0;
            }
            fillRun(out, run, colour);
            out += run;
        }
        m_zlib.consume(int(p - start));
        if ((seen & c_beyond) != 0)
            return 1;
        if (out >= stop)
            break;
        uint32_t colour;
        int run = 1;
        if constexpr (Palette) {
            const uint8_t byte = *m_zlib.read(1);
            if (m_zlib.status() != 0)
                return m_zlib.status();
            if ((byte & 0x7F) >= size)
                return 1;
            colour = palette[byte & 0x7F];
            if (byte & 0x80)
                run = runLength();
        } else {
            if (!readCpixel(colour))
                return m_zlib.status();
            run = runLength();
        }
        if (run < 0)
            return m_zlib.status();
        if (run > bufferEnd - out)
            return 0;
        fillRun(out, run, colour);
        out += run;
    }
    return 0;
}

// The rows of a packed palette tile, Bits an index.
template <int Bits> int DecodeZrle::decodePacked(int size, int w, int h, uint32_t* tile)
{
    fillByteTable<Bits>(size);
    const int rowBytes = (w * Bits + 7) / 8;
    for (int row = 0; row < h; ++row) {
        const uint8_t* packed = m_zlib.read(rowBytes);
        if (m_zlib.status() != 0)
            return m_zlib.status();
        if (!unpackRow<Bits>(packed, w, tile + size_t(row) * w))
            return 1;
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
        const int result = size == 2 ? decodePacked<1>(size, w, h, tile)
            : size <= 4              ? decodePacked<2>(size, w, h, tile)
                                     : decodePacked<4>(size, w, h, tile);
        if (result != 0)
            return result;
    } else if (subencoding == 128) {
        if (const int result = decodeRuns<false>(0, pixels, tile); result != 0)
            return result;
    } else if (subencoding >= 130) {
        const int size = subencoding - 128;
        if (!readCpixels(m_palette, size))
            return m_zlib.status();
        if (const int result = decodeRuns<true>(size, pixels, tile); result != 0)
            return result;
    } else {
        return 1;
    }
    if (!frame.direct())
        return frame.set(x, y, w, h, tile);
    // The tile lies inside the direct rectangle: its rows need no check.
    for (int row = 0; row < h; ++row)
        std::memcpy(frame.rowInside(x, y + row), tile + size_t(row) * w, size_t(w) * 4);
    return 0;
}
