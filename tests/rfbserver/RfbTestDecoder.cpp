/*
 * Replays framebuffer update messages onto an in-memory screen held in the client's pixel bytes.
 * apply walks the messages and hands each rectangle to raw, hextile or zrle, which paint through
 * at() and share one read position, m_pos, in the borrowed input. The small readers do no bounds
 * check, so a need() for their bytes has to come first. The first fault ends the walk and leaves
 * on the screen what was painted before it. Screen and zlib stream outlive a call, so messages
 * must be applied in the order they were sent.
 */
#include "RfbTestDecoder.h"

#include <cstring>

namespace rfbtest {

// Bytes that no rectangle has written keep the value 0xEE, so a comparison of the screen shows
// uncovered areas.
Decoder::Decoder(int width, int height, ClientFormat format)
    : m_width(width)
    , m_height(height)
    , m_format(format)
    , m_screen(static_cast<size_t>(width) * height * format.bytesPerPixel, 0xEE)
{
    inflateInit(&m_inflate);
}

Decoder::~Decoder()
{
    inflateEnd(&m_inflate);
}

// Always returns false, so callers can return its result directly. Only the first reason is kept,
// with the position in the message, not in the inflated ZRLE data.
bool Decoder::fail(const std::string& why)
{
    if (m_error.empty())
        m_error = why + " at byte " + std::to_string(m_pos);
    return false;
}

// Consumes nothing; it only checks that n bytes remain from m_pos and records the error if they do
// not.
bool Decoder::need(size_t n)
{
    return m_pos + n <= m_in->size() || fail("short message");
}
uint32_t Decoder::u8()
{
    return (*m_in)[m_pos++];
}
uint32_t Decoder::u16()
{
    // The high byte is read in its own statement, because C++ does not fix the order in which the
    // two operands of | are evaluated.
    const uint32_t v = u8() << 8;
    return v | u8();
}
uint32_t Decoder::u32()
{
    const uint32_t v = u16() << 16;
    return v | u16();
}
// Copies wire bytes unchanged, with no byte swapping, so the screen keeps the client's byte order.
void Decoder::pixel(uint8_t* out)
{
    std::memcpy(out, m_in->data() + m_pos, m_format.bytesPerPixel);
    m_pos += m_format.bytesPerPixel;
}

bool Decoder::apply(const std::vector<uint8_t>& bytes)
{
    // Borrowed for this call only; the decoders read through it and set nothing back.
    m_in = &bytes;
    m_pos = 0;
    while (m_pos < bytes.size()) {
        if (!need(4))
            return false;
        if (u8() != 0)
            return fail("not a framebuffer update");
        u8();
        const uint32_t count = u16();
        for (uint32_t i = 0; i < count; ++i) {
            if (!need(12))
                return false;
            const int x = static_cast<int>(u16());
            const int y = static_cast<int>(u16());
            const int w = static_cast<int>(u16());
            const int h = static_cast<int>(u16());
            // Read as signed, so encoding numbers with the top bit set become negative and end as
            // unknown.
            const int32_t encoding = static_cast<int32_t>(u32());
            // Checked before any painting, because at() does no bounds check. The sums cannot
            // overflow: each term is at most 65535.
            if (x + w > m_width || y + h > m_height || w == 0 || h == 0)
                return fail("rectangle off the screen");
            bool ok = false;
            if (encoding == 0)
                ok = raw(x, y, w, h);
            else if (encoding == 5)
                ok = hextile(x, y, w, h);
            else if (encoding == 16)
                ok = zrle(x, y, w, h);
            else
                return fail("unknown encoding");
            if (!ok)
                return false;
            ++m_rectangles;
        }
    }
    return true;
}

// Also paints hextile's raw tiles, so it reads from the current position and takes any size.
bool Decoder::raw(int x, int y, int w, int h)
{
    if (!need(static_cast<size_t>(w) * h * m_format.bytesPerPixel))
        return false;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            pixel(at(x + col, y + row));
    return true;
}

bool Decoder::hextile(int x, int y, int w, int h)
{
    const int bpp = m_format.bytesPerPixel;
    uint8_t bg[4] = {};
    uint8_t fg[4] = {};
    // Background and foreground carry over from tile to tile but start anew with each rectangle,
    // so its first tile that is not raw must bring a background.
    bool haveBg = false;
    for (int ty = y; ty < y + h; ty += 16) {
        for (int tx = x; tx < x + w; tx += 16) {
            const int tw = std::min(16, x + w - tx);
            const int th = std::min(16, y + h - ty);
            if (!need(1))
                return false;
            const uint32_t sub = u8();
            if (sub & 1) {
                if (!raw(tx, ty, tw, th))
                    return false;
                continue;
            }
            if (sub & 2) {
                if (!need(bpp))
                    return false;
                pixel(bg);
                haveBg = true;
            }
            if (!haveBg)
                return fail("first tile without background");
            // The whole tile gets the background first; the sub-rectangles are then painted over
            // it in message order, later ones on top.
            for (int r = 0; r < th; ++r)
                for (int c = 0; c < tw; ++c)
                    std::memcpy(at(tx + c, ty + r), bg, bpp);
            if (sub & 4) {
                if (!need(bpp))
                    return false;
                pixel(fg);
            }
            if (sub & 8) {
                if (!need(1))
                    return false;
                const uint32_t n = u8();
                for (uint32_t i = 0; i < n; ++i) {
                    uint8_t colour[4];
                    // The foreground is the default colour; with bit 16 set each sub-rectangle
                    // brings its own, which leaves fg unchanged for later tiles.
                    std::memcpy(colour, fg, 4);
                    if (sub & 16) {
                        if (!need(bpp))
                            return false;
                        pixel(colour);
                    }
                    if (!need(2))
                        return false;
                    const uint32_t xy = u8();
                    const uint32_t wh = u8();
                    const int sx = static_cast<int>(xy >> 4), sy = static_cast<int>(xy & 15);
                    // Sizes are stored less one: xy 0x21 and wh 0x30 give a piece 4 wide and 1
                    // high at column 2, row 1 of the tile.
                    const int sw = static_cast<int>(wh >> 4) + 1, sh = static_cast<int>(wh & 15) + 1;
                    if (sx + sw > tw || sy + sh > th)
                        return fail("sub-rectangle outside its tile");
                    for (int r = 0; r < sh; ++r)
                        for (int c = 0; c < sw; ++c)
                            std::memcpy(at(tx + sx + c, ty + sy + r), colour, bpp);
                }
            }
        }
    }
    return true;
}

// Inflates the whole zlib payload, then walks the tiles in it.
bool Decoder::zrle(int x, int y, int w, int h)
{
    if (!need(4))
        return false;
    const uint32_t length = u32();
    if (!need(length))
        return false;
    // Single-pixel runs cost the most, a colour of up to 4 bytes plus a length byte, hence 5 per
    // pixel; the rest is room for tile headers and palettes.
    std::vector<uint8_t> data(static_cast<size_t>(w) * h * 5 + 65536);
    m_inflate.next_in = const_cast<Bytef*>(m_in->data() + m_pos);
    m_inflate.avail_in = length;
    m_inflate.next_out = data.data();
    m_inflate.avail_out = static_cast<uInt>(data.size());
    // The stream continues from the previous ZRLE rectangle, whose output later data may refer
    // back to, so it is not reset here. Input left over means the output buffer filled up and
    // counts as a failure.
    const int result = inflate(&m_inflate, Z_SYNC_FLUSH);
    if (result != Z_OK || m_inflate.avail_in != 0)
        return fail("inflate failed " + std::to_string(result));
    m_pos += length;
    data.resize(data.size() - m_inflate.avail_out);

    size_t p = 0;
    const int cb = m_format.cpixelBytes;
    auto needData = [&](size_t n) { return p + n <= data.size() || fail("short ZRLE data"); };
    // Rebuilds a full pixel from its compressed form, with the dropped byte as zero. It writes 4
    // bytes whatever the pixel size, so out must have room for them.
    auto cpixel = [&](uint8_t* out) {
        std::memset(out, 0, 4);
        std::memcpy(out + m_format.cpixelOffset, &data[p], cb);
        p += cb;
    };
    // The length is one plus the sum of the bytes up to and including the first that is not 255: 0
    // gives 1, and 255, 10 gives 266.
    auto runLength = [&](uint32_t& run) {
        run = 1;
        for (;;) {
            if (!needData(1))
                return false;
            const uint8_t b = data[p++];
            run += b;
            if (b != 255)
                return true;
        }
    };
    for (int ty = y; ty < y + h; ty += 64) {
        for (int tx = x; tx < x + w; tx += 64) {
            const int tw = std::min(64, x + w - tx);
            const int th = std::min(64, y + h - ty);
            const uint32_t total = static_cast<uint32_t>(tw * th);
            if (!needData(1))
                return false;
            const uint32_t sub = data[p++];
            uint8_t palette[128][4];
            // For 130 and above the low seven bits are the palette size, so 130 means 2 colours; 0
            // and 128 have no palette.
            const uint32_t paletteSize = sub & 127;
            if (sub == 129 || (sub >= 17 && sub <= 127))
                return fail("reserved ZRLE sub-encoding");
            if (!needData(static_cast<size_t>(paletteSize) * cb))
                return false;
            for (uint32_t i = 0; i < paletteSize; ++i)
                cpixel(palette[i]);
            // Turns a running index into a place in the tile, row by row: in a tile 64 wide, 130
            // is column 2 of row 2.
            auto put = [&](uint32_t i, const uint8_t* colour) {
                std::memcpy(
                    at(tx + static_cast<int>(i % tw), ty + static_cast<int>(i / tw)), colour, m_format.bytesPerPixel);
            };
            if (sub == 0) {
                if (!needData(static_cast<size_t>(total) * cb))
                    return false;
                for (uint32_t i = 0; i < total; ++i) {
                    uint8_t colour[4];
                    cpixel(colour);
                    put(i, colour);
                }
            } else if (sub == 1) {
                for (uint32_t i = 0; i < total; ++i)
                    put(i, palette[0]);
            } else if (sub <= 16) {
                const int bits = paletteSize <= 2 ? 1 : paletteSize <= 4 ? 2 : 4;
                // Each row starts on a byte boundary: 10 pixels of 2 bits are 20 bits and take 3
                // bytes.
                const int rowBytes = (tw * bits + 7) / 8;
                if (!needData(static_cast<size_t>(rowBytes) * th))
                    return false;
                for (int r = 0; r < th; ++r) {
                    for (int c = 0; c < tw; ++c) {
                        const int bit = c * bits;
                        // The leftmost pixel sits in the highest bits. With 2 bits, column 5
                        // starts at bit 10, so byte 1 is shifted right by 4.
                        const uint32_t index = (data[p + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                        // A palette of 3 colours uses 2 bits, which can also spell index 3.
                        if (index >= paletteSize)
                            return fail("packed index beyond palette");
                        put(static_cast<uint32_t>(r * tw + c), palette[index]);
                    }
                    p += rowBytes;
                }
            } else {
                uint32_t i = 0;
                while (i < total) {
                    uint8_t colour[4];
                    uint32_t run = 1;
                    if (sub == 128) {
                        if (!needData(cb))
                            return false;
                        cpixel(colour);
                        if (!runLength(run))
                            return false;
                    } else {
                        if (!needData(1))
                            return false;
                        const uint32_t index = data[p++];
                        if ((index & 127) >= paletteSize)
                            return fail("run index beyond palette");
                        std::memcpy(colour, palette[index & 127], 4);
                        // The top bit says that a length follows; without it the index stands for
                        // one pixel.
                        if ((index & 128) && !runLength(run))
                            return false;
                    }
                    // A run may not go on into the next tile. This also makes the loop end with i
                    // exactly at total.
                    if (i + run > total)
                        return fail("run beyond tile");
                    for (uint32_t k = 0; k < run; ++k)
                        put(i++, colour);
                }
            }
        }
    }
    // The tiles must use up the inflated data exactly; a surplus means that the two sides disagree
    // on the layout.
    if (p != data.size())
        return fail("ZRLE data left over");
    return true;
}

} // namespace rfbtest
