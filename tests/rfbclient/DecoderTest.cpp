/*
 * Feeds hand-built rectangles to the raw, copy, RRE, CoRRE, hextile and ZRLE decoders and reads
 * the resulting pixels back. A wire builder makes the bytes, a deflater packs them for ZRLE, the
 * memory stream hands them to the decoder, and the decoder writes into the buffer; a result of 0
 * means the rectangle was taken. The pixel converters are also tested on their own. A ZRLE decoder
 * carries its zlib state from one rectangle to the next, so decoder and deflater have to be paired
 * and used in the same order.
 */
#include "RfbMemoryStream.h"
#include "RfbWireBuilder.h"
#include "rfbclient/DecodeCopy.h"
#include "rfbclient/DecodeCorre.h"
#include "rfbclient/DecodeHextile.h"
#include "rfbclient/DecodeRaw.h"
#include "rfbclient/DecodeRre.h"
#include "rfbclient/DecodeZrle.h"
#include "rfbclient/RfbBuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Expected colours go through the buffer's own storing rule, which forces the top byte and drops
// the lowest blue bit; a plain RGB value would not compare equal.
uint32_t opaque(uint32_t rgb)
{
    return RfbBuffer::stored(rgb);
}

struct Frame {
    explicit Frame(int w = 128, int h = 96)
        : buffer("host", 5900)
    {
        buffer.resize(w, h);
    }
    // Each call makes a new decoder, so nothing carries over from an earlier rectangle; a test of
    // a continued stream has to build its decoder itself. bpp counts bytes per pixel, 4 or 2.
    template <typename D> int decode(const std::vector<uint8_t>& bytes, int x, int y, int w, int h, int bpp = 4)
    {
        stream.setInput(bytes);
        D decoder(&buffer, bpp, &stream);
        return decoder.Decode(x, y, w, h);
    }
    uint32_t at(int x, int y) const { return buffer.pixel(x, y); }

    RfbBuffer buffer;
    RfbMemoryStream stream;
};

} // namespace

TEST(DecodeRaw, WritesRowsOfBothPixelFormats)
{
    Frame f;
    RfbWireBuilder wire(4);
    wire.pixel(0x102030).pixel(0x405060).pixel(0x708090).pixel(0xA0B0C0);
    ASSERT_EQ(f.decode<DecodeRaw>(wire.get(), 10, 20, 2, 2), 0);
    EXPECT_EQ(f.at(10, 20), opaque(0x102030));
    EXPECT_EQ(f.at(11, 21), opaque(0xA0B0C0));
    // All 16 bytes are used up, so a following rectangle would start at the right place.
    EXPECT_EQ(f.stream.left(), 0u);

    // The 16-bit pixel with all bits set keeps the top bits of each field.
    Frame g;
    // The fields are 5, 6 and 5 bits wide and move to the top of their bytes: FFFF gives F8, FC,
    // F8 with the low bits left at 0. F800 has only the red field set.
    RfbWireBuilder narrow(2);
    narrow.u16(0xFFFF).u16(0xF800);
    ASSERT_EQ(g.decode<DecodeRaw>(narrow.get(), 0, 0, 2, 1, 2), 0);
    EXPECT_EQ(g.at(0, 0), 0xFFF8FCF8u);
    EXPECT_EQ(g.at(1, 0), 0xFFF80000u);
}

// The word-wise converters give what the byte rules give: every 16-bit
// value, and 24- and 32-bit values with every byte pattern in each position, both
// plain and as stored; odd lengths too, as the vector loops leave tails.
TEST(RfbDecoderConvert, WordLoopsMatchThePixelRules)
{
    std::vector<uint8_t> narrow;
    for (uint32_t v = 0; v < 0x10000; ++v) {
        narrow.push_back(uint8_t(v >> 8));
        narrow.push_back(uint8_t(v));
    }
    std::vector<uint8_t> wide;
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t shape : { 0x00010203u, 0xFF000000u, 0x55AA55AAu, 0x00FFFFFFu })
            for (int byte = 0; byte < 4; ++byte) {
                // The exclusive or takes the chosen byte through all 256 values while the other
                // three keep the shape, so each value meets different neighbours: 256 * 4 * 4 =
                // 4096 pixels.
                const uint32_t v = shape ^ (b << (8 * byte));
                for (int k = 3; k >= 0; --k)
                    wide.push_back(uint8_t(v >> (8 * k)));
            }
    // The same bytes as ZRLE's 3-byte pixels too.
    for (const auto& [bytes, size] : { std::pair { &narrow, 2 }, std::pair { &wide, 3 }, std::pair { &wide, 4 } }) {
        // The full length is 65536 pixels at 2 bytes, 5461 at 3 bytes with one byte left over, and
        // 4096 at 4 bytes.
        for (int n : { int(bytes->size()) / size, 7, 1 }) {
            // One element more than the converter is asked for keeps its marker value, unless a
            // loop writes past the end.
            std::vector<uint32_t> plain(size_t(n) + 1, 0xDEADBEEFu);
            std::vector<uint32_t> stored(size_t(n) + 1, 0xDEADBEEFu);
            RfbDecoder::convert(bytes->data(), size, plain.data(), n);
            RfbDecoder::convertStored(bytes->data(), size, stored.data(), n);
            for (int i = 0; i < n; ++i) {
                const uint8_t* in = bytes->data() + size_t(i) * size;
                // A 4-byte pixel carries its colour in bytes 1 to 3 and its first byte is ignored.
                // The 3-byte form has no such byte.
                const uint32_t rule = size == 2 ? RfbDecoder::pixel16(in[0], in[1])
                    : size == 3                 ? RfbDecoder::pixel24(in[0], in[1], in[2])
                                                : RfbDecoder::pixel24(in[1], in[2], in[3]);
                ASSERT_EQ(plain[i], rule) << "size " << size << " at " << i;
                ASSERT_EQ(stored[i], RfbBuffer::stored(rule)) << "size " << size << " at " << i;
            }
            EXPECT_EQ(plain[n], 0xDEADBEEFu) << "written past the end";
            EXPECT_EQ(stored[n], 0xDEADBEEFu) << "written past the end";
        }
    }
}

TEST(DecodeRaw, EmptyRectangleReadsNothingAndARowOutsideIsRefused)
{
    Frame f(16, 8);
    // With a width of 0 the height of 5 does not matter: the call succeeds and the four bytes stay
    // for whatever comes next.
    ASSERT_EQ(f.decode<DecodeRaw>({ 1, 2, 3, 4 }, 0, 0, 0, 5), 0);
    EXPECT_EQ(f.stream.left(), 4u);
    RfbWireBuilder wire(4);
    for (int i = 0; i < 4; ++i)
        wire.pixel(0xFFFFFF);
    EXPECT_NE(f.decode<DecodeRaw>(wire.get(), 0, 7, 2, 2), 0) << "the second row is below the frame";
    EXPECT_EQ(f.at(0, 7), opaque(0xFFFFFF)) << "rows before the refused one stay written";
}

TEST(DecodeCopy, CopiesInsideAndFailsForASourcePartlyOutside)
{
    Frame f(16, 8);
    f.buffer.fillRect(0, 0, 4, 4, 0x00FF00);
    // The wire carries only the source corner, x before y; the destination is the rectangle
    // itself. Columns 0 to 3 go to 2 to 5, so the two blocks overlap.
    ASSERT_EQ(f.decode<DecodeCopy>(RfbWireBuilder().u16(0).u16(0).get(), 2, 0, 4, 4), 0);
    EXPECT_EQ(f.at(5, 3), opaque(0x00FF00));
    // 14 + 4 = 18 reaches past the width of 16, although the destination lies inside.
    EXPECT_NE(f.decode<DecodeCopy>(RfbWireBuilder().u16(14).u16(0).get(), 0, 0, 4, 4), 0);
}

TEST(DecodeRre, NoSubrectanglesOnlyFillsTheBackground)
{
    Frame f;
    ASSERT_EQ(f.decode<DecodeRre>(RfbWireBuilder().u32(0).pixel(0x112233).get(), 4, 4, 8, 8), 0);
    EXPECT_EQ(f.at(4, 4), opaque(0x112233));
    EXPECT_EQ(f.at(11, 11), opaque(0x112233));
    // The rectangle covers 4 to 11 both ways, so 12, 12 is the first pixel beyond its corner and
    // still has the black of a new frame.
    EXPECT_EQ(f.at(12, 12), 0xFF000000u);
}

TEST(DecodeRre, SubrectanglesOfBothGeometrySizes)
{
    Frame f;
    // Count and background come first, then for each sub-rectangle its colour and 16-bit x, y,
    // width and height, relative to the rectangle. Here 1, 2 with 3 by 1 pixels covers columns 11
    // to 13 of row 12.
    RfbWireBuilder rre;
    rre.u32(1).pixel(0x000010).pixel(0xFF0000).u16(1).u16(2).u16(3).u16(1);
    ASSERT_EQ(f.decode<DecodeRre>(rre.get(), 10, 10, 8, 8), 0);
    EXPECT_EQ(f.at(11, 12), opaque(0xFF0000));
    EXPECT_EQ(f.at(13, 12), opaque(0xFF0000));
    EXPECT_EQ(f.at(14, 12), opaque(0x000010));
    // CoRRE differs in the geometry, which takes one byte for each number.
    RfbWireBuilder corre;
    corre.u32(1).pixel(0x000010).pixel(0x00FF00).bytes({ 0, 0, 2, 2 });
    ASSERT_EQ(f.decode<DecodeCorre>(corre.get(), 40, 40, 4, 4), 0);
    EXPECT_EQ(f.at(41, 41), opaque(0x00FF00));
    EXPECT_EQ(f.at(42, 42), opaque(0x000010));
}

TEST(DecodeRre, HugeCountOnABrokenStreamEndsAtOnce)
{
    Frame f;
    const auto start = std::chrono::steady_clock::now();
    // The count announces over four billion sub-rectangles, but the stream ends after the
    // background. The decoder has to stop at the first failed read; running through the whole
    // count would break the time limit.
    EXPECT_NE(f.decode<DecodeRre>(RfbWireBuilder().u32(0xFFFFFFFF).pixel(0).get(), 0, 0, 8, 8), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(DecodeHextile, BackgroundAndForegroundCarryOverFromTileToTile)
{
    Frame f;
    // 36 by 16 pixels make tiles of 16, 16 and 4 columns. Each sub-rectangle has a byte for x and
    // y and a byte for width and height less one, the horizontal number in the upper half: 0x11
    // 0x11 is 2 by 2 at 1, 1, and 0x00 0x00 is one pixel at 0, 0.
    RfbWireBuilder wire;
    // Tile 1: background and foreground, one plain sub-rectangle at 1,1 of 2x2.
    wire.u8(0x02 | 0x04 | 0x08).pixel(0x0000FF).pixel(0xFFFF00).u8(1).u8(0x11).u8(0x11);
    // Tile 2: only a sub-rectangle, colours from tile 1.
    wire.u8(0x08).u8(1).u8(0x00).u8(0x00);
    // Tile 3 (raw; the other bits are ignored), 4 x 16 pixels.
    wire.u8(0x01 | 0x02 | 0x10);
    for (int i = 0; i < 4 * 16; ++i)
        wire.pixel(0x808080);
    ASSERT_EQ(f.decode<DecodeHextile>(wire.get(), 0, 0, 36, 16), 0);
    EXPECT_EQ(f.at(0, 0), opaque(0x0000FF));
    EXPECT_EQ(f.at(2, 2), opaque(0xFFFF00));
    EXPECT_EQ(f.at(16, 0), opaque(0xFFFF00));
    EXPECT_EQ(f.at(17, 0), opaque(0x0000FF));
    EXPECT_EQ(f.at(35, 15), opaque(0x808080));
    // Had the ignored bits of tile 3 been followed, colour bytes would have been taken from its
    // pixels and the data would not come out even.
    EXPECT_EQ(f.stream.left(), 0u);
}

struct BadBytes {
    const char* name;
    // Picks the decoder in the switch below: 2, 4 and 5 have their own cases, and other numbers,
    // 16 in the table, go to ZRLE.
    int encoding;
    std::vector<uint8_t> bytes;
    int w, h;
};

class DecoderRefuses : public ::testing::TestWithParam<BadBytes> { };

// Invalid data or a write that would leave the rectangle fails it.
TEST_P(DecoderRefuses, Rectangle)
{
    const BadBytes& bad = GetParam();
    // The frame is far larger than a rectangle at 8, 8, so the refusals come from the rectangle's
    // or tile's own limits and not from the edge of the frame.
    Frame f;
    int result = 0;
    switch (bad.encoding) {
    case 2:
        result = f.decode<DecodeRre>(bad.bytes, 8, 8, bad.w, bad.h);
        break;
    case 4:
        result = f.decode<DecodeCorre>(bad.bytes, 8, 8, bad.w, bad.h);
        break;
    case 5:
        result = f.decode<DecodeHextile>(bad.bytes, 8, 8, bad.w, bad.h);
        break;
    default: {
        // The table holds plain tile bytes. Deflating them properly here makes sure that the tile
        // is refused and not the zlib data.
        RfbDeflater z;
        result = f.decode<DecodeZrle>(z.zrle(bad.bytes), 8, 8, bad.w, bad.h);
    }
    }
    EXPECT_NE(result, 0);
}

// The geometry cases overshoot by one: F0 10 is x 15 with width 2 in a tile of 16, x 3 lies
// outside a tile 3 wide, RRE has 6 + 3 and CoRRE 7 + 2 in 8. With three palette entries, index 3
// is the first invalid one: C0 has it in the first two-bit field and 03 in the fourth. With five
// entries, 05 gives the second pixel index 5. The last case has one pixel where four are needed.
INSTANTIATE_TEST_SUITE_P(Vectors, DecoderRefuses,
    ::testing::Values(BadBytes { "HextileBit0x20", 5, { 0x20 }, 16, 16 },
        BadBytes { "HextileSubrectOutOfTile", 5, RfbWireBuilder().u8(0x08).u8(1).u8(0xF0).u8(0x10).get(), 16, 16 },
        BadBytes { "HextileSubrectOutOfNarrowTile", 5, RfbWireBuilder().u8(0x08).u8(1).u8(0x30).u8(0x00).get(), 3, 3 },
        BadBytes { "RreSubrectOutOfRectangle", 2,
            RfbWireBuilder().u32(1).pixel(0).pixel(0).u16(6).u16(0).u16(3).u16(1).get(), 8, 8 },
        BadBytes { "CorreSubrectOutOfRectangle", 4,
            RfbWireBuilder().u32(1).pixel(0).pixel(0).bytes({ 0, 7, 1, 2 }).get(), 8, 8 },
        BadBytes { "ZrleSubencoding17", 16, { 17 }, 8, 8 }, BadBytes { "ZrleSubencoding129", 16, { 129 }, 8, 8 },
        BadBytes {
            "ZrleIndexBeyondPalette", 16, RfbWireBuilder().u8(131).cpixel(1).cpixel(2).cpixel(3).u8(3).get(), 1, 1 },
        // An index beyond the palette fails its tile even where a dropped
        // run, which ends a tile without failing it, follows.
        BadBytes { "ZrleIndexBeyondPaletteBeforeADroppedRun", 16,
            RfbWireBuilder()
                .u8(131)
                .cpixel(1)
                .cpixel(2)
                .cpixel(3)
                .u8(3)
                .u8(0x80)
                .append(std::vector<uint8_t>(20, 255))
                .u8(0)
                .get(),
            2, 2 },
        BadBytes { "ZrlePackedIndexBeyondPalette", 16,
            RfbWireBuilder().u8(3).cpixel(1).cpixel(2).cpixel(3).u8(0xC0).get(), 1, 1 },
        BadBytes { "ZrlePackedIndexBeyondPaletteInAWholeByte", 16,
            RfbWireBuilder().u8(3).cpixel(1).cpixel(2).cpixel(3).u8(0x03).get(), 4, 1 },
        BadBytes { "ZrlePackedFourBitIndexBeyondPalette", 16,
            RfbWireBuilder().u8(5).cpixel(1).cpixel(2).cpixel(3).cpixel(4).cpixel(5).u8(0x05).get(), 2, 1 },
        BadBytes { "ZrleDataEndsInsideTile", 16, RfbWireBuilder().u8(0).cpixel(1).get(), 2, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

struct LongRun {
    const char* name;
    std::vector<uint8_t> tile;
    // The first pixels of the 8 x 8 tile; the rest of the tile is not
    // looked at.
    std::vector<uint32_t> first;
};

// The bytes of a run of length: 1 plus the bytes up to the first below 255.
std::vector<uint8_t> runBytes(int length)
{
    // The bytes add up to the length less one: 1 gives a single 0, 256 gives 255 and 0, and 4103
    // gives sixteen times 255 and then 22.
    std::vector<uint8_t> bytes(size_t((length - 1) / 255), 255);
    bytes.push_back(uint8_t((length - 1) % 255));
    return bytes;
}

class DecodeZrleLongRun : public ::testing::TestWithParam<LongRun> { };

// A last run reaching past the tile fills the tile buffer's spare pixels and
// the tile is taken; a run past the buffer is dropped, ends the tile and the
// pixels before it are written.
TEST_P(DecodeZrleLongRun, IsTakenNotRefused)
{
    Frame f;
    RfbDeflater z;
    // An overlong run counts as success here, unlike the refused tiles above.
    ASSERT_EQ(f.decode<DecodeZrle>(z.zrle(GetParam().tile), 8, 8, 8, 8), 0);
    // The tile is 8 pixels wide, so pixel 10 is column 2 of row 1.
    for (size_t i = 0; i < GetParam().first.size(); ++i)
        EXPECT_EQ(f.at(8 + int(i % 8), 8 + int(i / 8)), opaque(GetParam().first[i])) << "pixel " << i;
}

// The tile has 64 pixels, and a length byte of 64 makes a run of 65. The limit lies at 4104 pixels
// in all: 1 + 4103 is still taken, while 2 + 4103 and 3 + 4102 are one too many. In those two
// cases the long run is dropped, and only the two or three pixels before it are compared.
INSTANTIATE_TEST_SUITE_P(Runs, DecodeZrleLongRun,
    ::testing::Values(LongRun { "PlainRunOneBeyondTheTile", RfbWireBuilder().u8(128).cpixel(0x102030).u8(64).get(),
                          std::vector<uint32_t>(64, 0x102030) },
        LongRun { "PaletteRunOneBeyondTheTile",
            RfbWireBuilder().u8(130).cpixel(0x405060).cpixel(0x708090).u8(0x81).u8(64).get(),
            std::vector<uint32_t>(64, 0x708090) },
        LongRun { "PlainRunFillingTheSparePixels",
            RfbWireBuilder().u8(128).cpixel(0x102030).u8(0).cpixel(0x708090).append(runBytes(4103)).get(),
            [] {
                std::vector<uint32_t> first(64, 0x708090);
                // The first run is one pixel long; the rest of the tile comes from the long run.
                first[0] = 0x102030;
                return first;
            }() },
        LongRun { "PlainRunBeyondTheBuffer",
            RfbWireBuilder().u8(128).cpixel(0x102030).u8(1).cpixel(0x708090).append(runBytes(4103)).get(),
            { 0x102030, 0x102030 } },
        LongRun { "PaletteRunBeyondTheBuffer",
            RfbWireBuilder()
                .u8(130)
                .cpixel(0x405060)
                .cpixel(0x708090)
                .u8(0)
                .u8(0)
                .u8(0)
                .u8(0x81)
                .append(runBytes(4102))
                .get(),
            { 0x405060, 0x405060, 0x405060 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeZrle, A65By65RectangleIsFourTiles)
{
    Frame f;
    // Four tiles of a single colour each, going left to right and then down. 65 is 64 + 1 both
    // ways, so the last column and the last row get narrow tiles of their own.
    RfbWireBuilder tiles;
    tiles.u8(1).cpixel(0x110000).u8(1).cpixel(0x220000).u8(1).cpixel(0x330000).u8(1).cpixel(0x440000);
    RfbDeflater z;
    ASSERT_EQ(f.decode<DecodeZrle>(z.zrle(tiles.get()), 0, 0, 65, 65), 0);
    EXPECT_EQ(f.at(63, 63), opaque(0x110000)) << "64 x 64";
    EXPECT_EQ(f.at(64, 63), opaque(0x220000)) << "1 x 64";
    EXPECT_EQ(f.at(63, 64), opaque(0x330000)) << "64 x 1";
    EXPECT_EQ(f.at(64, 64), opaque(0x440000)) << "1 x 1";
    EXPECT_EQ(f.at(65, 65), 0xFF000000u);
}

TEST(DecodeZrle, PaletteRunOf258FromBytes85FF02)
{
    Frame f;
    RfbWireBuilder tile;
    // Subencoding 134 announces runs with a palette of 6. The entries are greys in steps of 40, so
    // entry 5 is C8C8C8 and entry 1 is 282828. Run byte 85 names entry 5, and FF 02 make its
    // length 255 + 2 + 1 = 258. Then 81 with 60 gives 61 pixels, and the lone 1 the last one: 258
    // + 61 + 1 = 320, which is 64 * 5.
    tile.u8(128 + 6);
    for (int i = 0; i < 6; ++i)
        tile.cpixel(0x010101u * uint32_t(i * 40));
    // 258 of entry 5, then the 62 pixels left of the 64 x 5 tile as entry 1.
    tile.bytes({ 0x85, 0xFF, 0x02, 0x81, 60 }).u8(1);
    RfbDeflater z;
    ASSERT_EQ(f.decode<DecodeZrle>(z.zrle(tile.get()), 0, 0, 64, 5), 0);
    EXPECT_EQ(f.at(0, 0), opaque(0xC8C8C8));
    // Pixel 257, at column 1 of row 4, is the last of the long run; pixel 258 beside it must
    // already have the other colour. A length wrong by one fails here.
    EXPECT_EQ(f.at(257 % 64, 257 / 64), opaque(0xC8C8C8));
    EXPECT_EQ(f.at(258 % 64, 258 / 64), opaque(0x282828));
    EXPECT_EQ(f.at(63, 4), opaque(0x282828));
}

TEST(DecodeZrle, TwoColourPackedRowsOfNinePixelsTakeTwoBytes)
{
    Frame f;
    // Each row starts on a new byte, so the low seven bits of its second byte are padding. AA is
    // 10101010 and row 0 begins with entry 1, white; 55 is the reverse and row 1 begins with
    // black.
    RfbWireBuilder tile;
    tile.u8(2).cpixel(0x000000).cpixel(0xFFFFFF).bytes({ 0xAA, 0x80, 0x55, 0x00 });
    RfbDeflater z;
    ASSERT_EQ(f.decode<DecodeZrle>(z.zrle(tile.get()), 0, 0, 9, 2), 0);
    EXPECT_EQ(f.at(0, 0), opaque(0xFFFFFF));
    EXPECT_EQ(f.at(1, 0), opaque(0x000000));
    EXPECT_EQ(f.at(8, 0), opaque(0xFFFFFF)) << "the ninth pixel is the top bit of the second byte";
    EXPECT_EQ(f.at(0, 1), opaque(0x000000));
    EXPECT_EQ(f.at(1, 1), opaque(0xFFFFFF));
}

// Packed palette tiles of every index size and of widths that leave padding
// bits (set to an index beyond the palette, which must not count), at both
// pixel sizes, against the per-pixel rule: pixel i of a row is field i % n of
// byte i / n, n = 8 / bits, from the top; and an index beyond the palette in
// a row's last pixel fails the tile.
TEST(DecodeZrle, PackedPaletteTilesMatchThePerPixelRule)
{
    for (int bpp : { 4, 2 })
        for (int size : { 2, 3, 4, 5, 16 })
            for (int w : { 1, 3, 7, 9, 16, 63, 64 }) {
                const int h = 3;
                // Two colours need one bit per pixel, three or four need two bits, and up to
                // sixteen need four.
                const int bits = size == 2 ? 1 : size <= 4 ? 2 : 4;
                const int perByte = 8 / bits;
                RfbWireBuilder tile(bpp);
                tile.u8(size);
                std::vector<uint32_t> palette;
                for (int i = 0; i < size; ++i) {
                    const uint32_t rgb = 0x10305Fu * uint32_t(i + 1) & 0xFFFFFFu;
                    tile.cpixel(rgb);
                    // The colour as the wire's pixel carries it.
                    const int v = int(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
                    // Two-byte pixels have already lost their low bits on the wire, so the
                    // expected colour takes the same way: 10305F is sent as 118B and widened again
                    // by pixel16.
                    palette.push_back(bpp == 4 ? rgb : RfbDecoder::pixel16(uint8_t(v >> 8), uint8_t(v)));
                }
                std::vector<int> index(size_t(w) * h);
                // The i / 5 term shifts the pattern every five pixels, so that rows and bytes do
                // not simply repeat. The remainder keeps each index inside the palette.
                for (size_t i = 0; i < index.size(); ++i)
                    index[i] = int((i * 7 + i / 5) % size_t(size));
                // The byte count of a row is rounded up: 9 pixels of two bits take 3 bytes, the
                // last with one pixel and three padding fields.
                const auto pack = [&](const std::vector<int>& indices) {
                    RfbWireBuilder packed(bpp);
                    for (int row = 0; row < h; ++row)
                        for (int b = 0; b < (w + perByte - 1) / perByte; ++b) {
                            int byte = 0;
                            for (int k = 0; k < perByte; ++k) {
                                const int i = b * perByte + k;
                                const int field = i < w ? indices[size_t(row) * w + i] : (1 << bits) - 1;
                                // The first pixel sits in the top bits: with two-bit fields the
                                // shifts are 6, 4, 2 and 0.
                                byte |= field << (8 - bits - k * bits);
                            }
                            packed.u8(byte);
                        }
                    return packed.get();
                };
                Frame f;
                RfbDeflater z;
                // A copy, because the same header and palette are used again for the refused tile.
                RfbWireBuilder good = tile;
                good.append(pack(index));
                ASSERT_EQ(f.decode<DecodeZrle>(z.zrle(good.get()), 2, 1, w, h, bpp), 0)
                    << bpp << " " << size << " " << w;
                for (int row = 0; row < h; ++row)
                    for (int i = 0; i < w; ++i)
                        ASSERT_EQ(f.at(2 + i, 1 + row), opaque(palette[size_t(index[size_t(row) * w + i])]))
                            << bpp << " " << size << " " << w << " at " << i << "," << row;
                // Palettes of 2, 4 and 16 use every value their fields can hold, so no index can
                // lie beyond them. The refusal is tested with 3 and 5 entries.
                if (size == 1 << bits)
                    continue;
                std::vector<int> bad = index;
                // The value size is the first index past the palette. It stands in the last real
                // pixel of row 0, right before any padding, where the same kind of index has to be
                // ignored.
                bad[size_t(w) - 1] = size;
                RfbWireBuilder refused = tile;
                refused.append(pack(bad));
                // The helper makes a new decoder whose zlib state starts afresh, so its input
                // cannot continue the stream of the first deflater.
                RfbDeflater z2;
                EXPECT_NE(f.decode<DecodeZrle>(z2.zrle(refused.get()), 2, 1, w, h, bpp), 0)
                    << bpp << " " << size << " " << w;
            }
}

TEST(DecodeZrle, RawAndPlainRunTilesShareOneStreamAcrossRectangles)
{
    Frame f;
    RfbDeflater z;
    RfbWireBuilder raw;
    raw.u8(0).cpixel(0x123456).cpixel(0x654321).cpixel(0xABCDEF).cpixel(0xFEDCBA);
    RfbMemoryStream& s = f.stream;
    // One decoder serves both rectangles. The second body comes from the same deflater and
    // continues the first stream, so a new decoder could not inflate it.
    DecodeZrle decoder(&f.buffer, 4, &s);
    s.setInput(z.zrle(raw.get()));
    ASSERT_EQ(decoder.Decode(0, 0, 2, 2), 0);
    EXPECT_EQ(f.at(1, 1), opaque(0xFEDCBA));
    // Lengths are stored less one: 2 means three green pixels and 0 one blue, four in all for the
    // 2 by 2 rectangle.
    RfbWireBuilder runs;
    runs.u8(128).cpixel(0x00FF00).u8(2).cpixel(0x0000FF).u8(0);
    s.setInput(z.zrle(runs.get()));
    ASSERT_EQ(decoder.Decode(4, 0, 2, 2), 0);
    EXPECT_EQ(f.at(4, 0), opaque(0x00FF00));
    EXPECT_EQ(f.at(4, 1), opaque(0x00FF00));
    EXPECT_EQ(f.at(5, 1), opaque(0x0000FF));
}

TEST(DecodeZrle, SixteenBitCpixelsAreTwoBytes)
{
    Frame f;
    // One colour for the whole tile. White shrinks to FFFF on the wire and comes back as F8FCF8,
    // as with raw pixels of this size.
    RfbWireBuilder tile(2);
    tile.u8(1).cpixel(0xFFFFFF);
    RfbDeflater z;
    ASSERT_EQ(f.decode<DecodeZrle>(z.zrle(tile.get()), 0, 0, 4, 4, 2), 0);
    EXPECT_EQ(f.at(3, 3), 0xFFF8FCF8u);
}

// A length no rectangle of that size can need fails before any allocation.
TEST(DecodeZrle, ImpossibleLengthFailsWithoutGrowingTheBuffer)
{
    Frame f;
    RfbMemoryStream& s = f.stream;
    DecodeZrle decoder(&f.buffer, 4, &s);
    // The length field stands alone with no data behind it. Read as a signed number it would be
    // -16, so the unsigned value has to be judged.
    s.setInput(RfbWireBuilder().u32(0xFFFFFFF0u).get());
    EXPECT_NE(decoder.Decode(0, 0, 8, 8), 0);
    EXPECT_EQ(decoder.capacity(), DecodeZrle::c_initialCapacity);
}

TEST(DecodeZrle, BufferGrowsInSteps)
{
    // 512 by 512 pixels are 8 by 8 tiles, the 64 built below.
    Frame f(512, 512);
    RfbMemoryStream& s = f.stream;
    DecodeZrle decoder(&f.buffer, 4, &s);
    // A raw 64 x 64 tile of noise does not compress: 64 tiles of it need
    // more than the first 48 KiB.
    RfbWireBuilder tiles;
    uint32_t seed = 1;
    for (int t = 0; t < 64; ++t) {
        tiles.u8(0);
        for (int i = 0; i < 64 * 64; ++i) {
            // The multiplication wraps at 32 bits, which is well defined for unsigned numbers. The
            // upper 24 bits become the pixel, so the tiles hold 64 * (1 + 4096 * 3) = 786496 bytes
            // before deflating.
            seed = seed * 1103515245u + 12345u;
            tiles.cpixel(seed >> 8);
        }
    }
    RfbDeflater z;
    const auto body = z.zrle(tiles.get());
    s.setInput(body);
    ASSERT_EQ(decoder.Decode(0, 0, 512, 512), 0);
    // The first four bytes of the body are its length and need no room in the buffer.
    EXPECT_GE(decoder.capacity(), body.size() - 4);
    EXPECT_EQ((decoder.capacity() - DecodeZrle::c_initialCapacity) % DecodeZrle::c_capacityStep, 0u);
    // The seed still holds the value of the last pixel written, the bottom right one of the last
    // tile. It comes out right only if the whole stream was inflated in order.
    EXPECT_EQ(f.at(511, 511), opaque(seed >> 8));
}
