// The sub-rectangle decoders (RRE, CoRRE, Hextile) against the plain rule:
// a model that reads the wire byte by byte and writes each area pixel by
// pixel through the frame's write-or-refuse primitive. Streams of both pixel
// sizes, rectangles inside the frame and reaching past it, and every stream
// cut short at each length that ends a sub-rectangle, a batch or a tile
// (or falls inside one): the frame and the result must be the model's.
#include "RfbMemoryStream.h"
#include "RfbWireBuilder.h"
#include "rfbclient/DecodeCorre.h"
#include "rfbclient/DecodeHextile.h"
#include "rfbclient/DecodeRre.h"
#include "rfbclient/RfbBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// Neither side is a multiple of 16: Hextile over the whole frame ends in tiles 6 wide (70 = 4 * 16
// + 6) and 2 high (50 = 3 * 16 + 2), so the short edge tiles are covered too.
constexpr int c_frameW = 70;
constexpr int c_frameH = 50;

// The plain rule: wire bytes one at a time (zeros and a failure past the
// end), areas written pixel by pixel when wholly inside the frame.
class Model {
public:
    // Keeps a reference to bytes, so the vector must outlive the model. The starting colour has to
    // be what a freshly resized RfbBuffer reads back, because pixels that nothing has drawn are
    // compared as well.
    Model(const std::vector<uint8_t>& bytes, int bpp)
        : m_bytes(bytes)
        , m_bpp(bpp)
        , m_frame(size_t(c_frameW) * c_frameH, 0xFF000000u)
    {
    }
    // The failure is sticky and reading goes on with zeros, so a caller can read a whole item and
    // ask failed() once afterwards.
    uint8_t u8()
    {
        if (m_pos < m_bytes.size())
            return m_bytes[m_pos++];
        m_failed = true;
        return 0;
    }
    int u16()
    {
        // High byte first: 0x02 0x58 gives 600. The first byte is read in its own statement
        // because the operands of | have no fixed order of evaluation.
        const int hi = u8();
        return hi << 8 | u8();
    }
    uint32_t u32()
    {
        const uint32_t hi = uint32_t(u16());
        return hi << 16 | uint32_t(u16());
    }
    uint32_t pixel()
    {
        uint8_t b[4] = {};
        for (int i = 0; i < m_bpp; ++i)
            b[i] = u8();
        // A 2-byte pixel passes both bytes on in wire order; of a 4-byte pixel the first byte is
        // consumed but not used.
        return m_bpp == 2 ? RfbDecoder::pixel16(b[0], b[1]) : RfbDecoder::pixel24(b[1], b[2], b[3]);
    }
    bool failed() const { return m_failed; }
    // All or nothing: an area that reaches one pixel past the frame writes nothing and returns 1.
    // An area of zero width or height inside the frame succeeds and writes nothing. Colours go
    // through RfbBuffer::stored so that at() can be compared with the buffer's own pixels.
    int fill(int x, int y, int w, int h, uint32_t colour)
    {
        if (x < 0 || y < 0 || x + w > c_frameW || y + h > c_frameH)
            return 1;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                m_frame[size_t(j) * c_frameW + i] = RfbBuffer::stored(colour);
        return 0;
    }
    uint32_t at(int x, int y) const { return m_frame[size_t(y) * c_frameW + x]; }

    // RRE and CoRRE differ here just in the size of the four place fields, 2 bytes or 1. A header
    // cut short paints nothing; after that the first bad sub-rectangle ends the decoding and what
    // was painted before it stays.
    int rre(int x, int y, int w, int h, int fieldBytes)
    {
        const uint32_t count = u32();
        const uint32_t background = pixel();
        int result = failed() ? 1 : fill(x, y, w, h, background);
        for (uint32_t i = 0; i < count && result == 0; ++i) {
            const uint32_t colour = pixel();
            int f[4];
            for (int& v : f)
                v = fieldBytes == 2 ? u16() : u8();
            // The fields are checked against the rectangle, while fill() checks the frame. The
            // failure test must come first, or the zeros read past the end would count as fields.
            if (failed() || f[0] + f[2] > w || f[1] + f[3] > h)
                return 1;
            result = fill(x + f[0], y + f[1], f[2], f[3], colour);
        }
        return result;
    }
    int hextile(int x, int y, int w, int h)
    {
        // Both colours live outside the tile loop because a tile that does not bring its own uses
        // those of the tiles before it.
        uint32_t background = 0;
        uint32_t foreground = 0;
        // Tiles go row by row, and the last of a row or column takes what is left: a width of 67
        // gives four tiles of 16 and one of 3. The first failing tile stops the walk, leaving the
        // earlier ones painted.
        for (int ty = y; ty < y + h; ty += 16)
            for (int tx = x; tx < x + w; tx += 16)
                if (tile(tx, ty, std::min(16, x + w - tx), std::min(16, y + h - ty), background, foreground) != 0)
                    return 1;
        return 0;
    }

private:
    int tile(int x, int y, int w, int h, uint32_t& background, uint32_t& foreground)
    {
        const uint8_t flags = u8();
        // The failure test matters even for this single byte: past the end it reads as 0, which is
        // a valid tile that repeats the last background.
        if (failed() || (flags & 0xE0) != 0)
            return 1;
        if (flags & 0x01) {
            // A raw tile is read whole before its first pixel is written, so one cut short leaves
            // the frame alone. The frame is tested for the whole tile too, since pixel-by-pixel
            // fills would otherwise paint the part that lies inside.
            std::vector<uint32_t> pixels;
            for (int i = 0; i < w * h; ++i)
                pixels.push_back(pixel());
            if (failed() || x < 0 || y < 0 || x + w > c_frameW || y + h > c_frameH)
                return 1;
            for (int i = 0; i < w * h; ++i)
                fill(x + i % w, y + i / w, 1, 1, pixels[size_t(i)]);
            return 0;
        }
        // There is no failure test between reading the background and filling with it. A
        // background cut in the middle is therefore painted with zeros for its lost bytes, and the
        // failure is returned further down. rre() differs: there a cut header paints nothing. The
        // decoders are held to both behaviours.
        if (flags & 0x02)
            background = pixel();
        if (fill(x, y, w, h, background) != 0)
            return 1;
        if (flags & 0x04)
            foreground = pixel();
        if (!(flags & 0x08))
            return failed() ? 1 : 0;
        // If the stream ends before this byte, count is 0, the loop is skipped and the last line
        // returns the failure.
        const int count = u8();
        for (int i = 0; i < count; ++i) {
            const uint32_t colour = (flags & 0x10) ? pixel() : foreground;
            const int place = u8();
            const int size = u8();
            // Place and size pack two values into one byte each, and sizes are stored less one.
            // Place 0x23 with size 0x41 is an area 5 wide and 2 high at 2,3 of the tile.
            const int sx = place >> 4;
            const int sy = place & 0x0F;
            const int sw = (size >> 4) + 1;
            const int sh = (size & 0x0F) + 1;
            // Zeros read past the end would decode as a valid 1 x 1 area in the tile's corner, so
            // failed() is asked before anything is painted.
            if (failed() || sx + sw > w || sy + sh > h || fill(x + sx, y + sy, sw, sh, colour) != 0)
                return 1;
        }
        return failed() ? 1 : 0;
    }

    const std::vector<uint8_t>& m_bytes;
    int m_bpp;
    size_t m_pos = 0;
    bool m_failed = false;
    std::vector<uint32_t> m_frame;
};

// A linear congruential step on the caller's seed, where unsigned overflow simply wraps. It
// supplies sizes and positions as well as colours, and the same seed gives the same stream in each
// run.
uint32_t colourOf(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFFu;
}

// count sub-rectangles inside w x h; the item ends of the stream go to ends.
std::vector<uint8_t> rreStream(int bpp, int fieldBytes, int w, int h, int count, std::vector<size_t>& ends)
{
    uint32_t seed = uint32_t(count * 7 + bpp);
    RfbWireBuilder wire(bpp);
    wire.u32(uint32_t(count)).pixel(colourOf(seed));
    // Entry 0 is the end of the header, so entry i is the end of sub-rectangle i counted from 1.
    ends.push_back(wire.size());
    for (int i = 0; i < count; ++i) {
        // The size is drawn first and the position from what it leaves free, so the area always
        // fits: with w = 61 and sw = 9, sx is at most 52.
        const int sw = 1 + int(colourOf(seed) % uint32_t(std::min(w, 9)));
        const int sh = 1 + int(colourOf(seed) % uint32_t(std::min(h, 5)));
        const int sx = int(colourOf(seed) % uint32_t(w - sw + 1));
        const int sy = int(colourOf(seed) % uint32_t(h - sh + 1));
        wire.pixel(colourOf(seed));
        for (int v : { sx, sy, sw, sh })
            fieldBytes == 2 ? wire.u16(v) : wire.u8(v);
        ends.push_back(wire.size());
    }
    return wire.get();
}

// Tiles of every kind in turn: raw, background only, plain and coloured
// sub-rectangles (up to 255), and tiles that reuse the colours before them.
std::vector<uint8_t> hextileStream(int bpp, int w, int h, std::vector<size_t>& ends)
{
    uint32_t seed = uint32_t(w * 31 + bpp);
    RfbWireBuilder wire(bpp);
    int n = 0;
    for (int ty = 0; ty < h; ty += 16)
        for (int tx = 0; tx < w; tx += 16, ++n) {
            const int tw = std::min(16, w - tx);
            const int th = std::min(16, h - ty);
            // Kind 0 is raw, 1 has flags 0x02, 2 has 0x0C, and 3 and 4 have 0x1A. Kind 2 sends no
            // background, so it depends on the one that the kind 1 tile just before it has set.
            const int kind = n % 5;
            if (kind == 0) {
                wire.u8(0x01);
                for (int i = 0; i < tw * th; ++i)
                    wire.pixel(colourOf(seed));
                ends.push_back(wire.size());
                continue;
            }
            const int count = kind == 4 ? 255 : kind == 1 ? 0 : 1 + int(colourOf(seed) % 40);
            const bool coloured = kind == 3 || kind == 4;
            const uint8_t flags = uint8_t(
                (kind == 2 ? 0 : 0x02) | (kind == 2 ? 0x04 : 0) | (count > 0 ? 0x08 : 0) | (coloured ? 0x10 : 0));
            wire.u8(flags);
            if (flags & 0x02)
                wire.pixel(colourOf(seed));
            if (flags & 0x04)
                wire.pixel(colourOf(seed));
            if (count > 0)
                wire.u8(count);
            // A tile with sub-rectangles has one end after its flags, colours and count, then one
            // after each sub-rectangle. A raw tile has a single end.
            ends.push_back(wire.size());
            for (int i = 0; i < count; ++i) {
                const int sw = 1 + int(colourOf(seed) % uint32_t(tw));
                const int sh = 1 + int(colourOf(seed) % uint32_t(th));
                const int sx = int(colourOf(seed) % uint32_t(tw - sw + 1));
                const int sy = int(colourOf(seed) % uint32_t(th - sh + 1));
                if (coloured)
                    wire.pixel(colourOf(seed));
                wire.u8(sx << 4 | sy).u8((sw - 1) << 4 | (sh - 1));
                ends.push_back(wire.size());
            }
        }
    return wire.get();
}

struct Case {
    const char* name;
    int encoding; // 2 RRE, 4 CoRRE, 5 Hextile
    int bpp;
    // x + w or y + h may exceed the frame; the cases named PastThe... do so on purpose.
    int x, y, w, h;
    int count; // RRE and CoRRE sub-rectangles
};

class SubrectRule : public ::testing::TestWithParam<Case> { };

TEST_P(SubrectRule, FrameAndResultAreThePlainRulesWhereverTheStreamEnds)
{
    const Case& c = GetParam();
    std::vector<size_t> ends;
    const std::vector<uint8_t> whole = c.encoding == 5
        ? hextileStream(c.bpp, c.w, c.h, ends)
        : rreStream(c.bpp, c.encoding == 2 ? 2 : 1, c.w, c.h, c.count, ends);
    // The whole stream, the first bytes one by one, and the bytes either side
    // of the ends of the first items, of every seventh, of those around the
    // decoders' batch of 512 and of the last ones.
    std::set<size_t> cuts { whole.size() };
    for (size_t i = 0; i < ends.size(); ++i) {
        // With 700 sub-rectangles there are 701 ends. Kept are 0 to 19, the multiples of 7, 508 to
        // 516 and 698 to 700; end 22, for one, is skipped.
        if (i >= 20 && i % 7 != 0 && (i < 508 || i > 516) && i + 3 < ends.size())
            continue;
        // An end is never 0, as the header has been written by then, so the subtraction cannot
        // wrap. The byte after the last end lies past the stream and is dropped; the set merges
        // duplicates.
        for (size_t at : { ends[i] - 1, ends[i], ends[i] + 1 })
            if (at <= whole.size())
                cuts.insert(at);
    }
    // Starts at 0, so an empty stream is tried as well.
    for (size_t at = 0; at < std::min<size_t>(whole.size(), 24); ++at)
        cuts.insert(at);
    for (size_t cut : cuts) {
        // The model keeps a reference to this copy, which therefore has to live for the whole
        // round. Model and buffer are new for each cut, so nothing painted in one round can hide a
        // fault in the next.
        const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + long(cut));
        Model model(bytes, c.bpp);
        const int expected = c.encoding == 5 ? model.hextile(c.x, c.y, c.w, c.h)
                                             : model.rre(c.x, c.y, c.w, c.h, c.encoding == 2 ? 2 : 1);
        RfbBuffer buffer("host", 5900);
        ASSERT_TRUE(buffer.resize(c_frameW, c_frameH));
        RfbMemoryStream stream(bytes);
        int result = 0;
        if (c.encoding == 2)
            result = DecodeRre(&buffer, c.bpp, &stream).Decode(c.x, c.y, c.w, c.h);
        else if (c.encoding == 4)
            result = DecodeCorre(&buffer, c.bpp, &stream).Decode(c.x, c.y, c.w, c.h);
        else
            result = DecodeHextile(&buffer, c.bpp, &stream).Decode(c.x, c.y, c.w, c.h);
        // Just success or failure is compared; a decoder may return any nonzero value. The frame
        // is compared after failures too, so the decoder must have painted exactly as much as the
        // model before it stopped.
        ASSERT_EQ(result != 0, expected != 0) << "cut at " << cut << " of " << whole.size();
        for (int y = 0; y < c_frameH; ++y)
            for (int x = 0; x < c_frameW; ++x)
                ASSERT_EQ(buffer.pixel(x, y), model.at(x, y))
                    << "at " << x << "," << y << ", cut at " << cut << " of " << whole.size();
    }
}

// Counts of 513 and more cross the batch of 512. In HextilePastTheRight the fourth tile of the
// first row spans 68 to 75 and is refused after three were painted; in HextilePastTheBottom the
// second row, 36 to 52, is refused. The RRE and CoRRE cases past the frame fail at the background
// and paint nothing.
INSTANTIATE_TEST_SUITE_P(Streams, SubrectRule,
    ::testing::Values(Case { "Rre32", 2, 4, 3, 2, 61, 45, 700 }, Case { "Rre16", 2, 2, 0, 0, 70, 50, 530 },
        Case { "RrePastTheFrame", 2, 4, 40, 30, 40, 30, 20 }, Case { "Corre32", 4, 4, 5, 1, 33, 47, 600 },
        Case { "Corre16", 4, 2, 9, 9, 17, 13, 513 }, Case { "CorrePastTheFrame", 4, 2, 60, 0, 20, 20, 10 },
        Case { "Hextile32", 5, 4, 1, 2, 67, 45, 0 }, Case { "Hextile16", 5, 2, 0, 0, 70, 50, 0 },
        Case { "HextilePastTheRight", 5, 4, 20, 3, 55, 40, 0 },
        Case { "HextilePastTheBottom", 5, 2, 2, 20, 50, 35, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
