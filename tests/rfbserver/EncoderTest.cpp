/*
 * Runs the raw, hextile and ZRLE encoders over a test screen and checks the bytes they send. A
 * test fills a ConvertedScreen, converts it to a colour mode, encodes a rectangle into a
 * RecordingSink and then looks at what the sink recorded. One suite plays the bytes back through a
 * Decoder and compares pixels; the others spell out wire bytes, send sizes or refusals. The
 * conversion has to follow the last change of a pixel, because the results are judged against the
 * converted bytes. Rectangles include their right and bottom edges, so { 0, 0, 63, 63 } is 64 x 64
 * pixels.
 */
#include "RfbTestDecoder.h"
#include "RfbTestScreen.h"
#include "rfbserver/EncodeHextile.h"
#include "rfbserver/EncodeRaw.h"
#include "rfbserver/EncodeZrle.h"
#include "rfbserver/SrfbUpdateHeader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace rfbtest;

namespace {

struct FormatRow {
    const char* name;
    rfbColorMode mode;
};

// Other tests pick rows by index (1, 2 and 4), so a new row belongs at the end. The arguments are
// bits per pixel, depth, big-endian flag, true-colour flag, three channel maxima and three shifts:
// rgb565le puts five red bits at bit 11, six green bits at bit 5 and five blue bits at bit 0.
const FormatRow c_Formats[] = {
    { "bgr233", rfbColorModeFromFormat(8, 8, 0, 1, 7, 7, 3, 0, 3, 6) },
    { "rgb565le", rfbColorModeFromFormat(16, 16, 0, 1, 31, 63, 31, 11, 5, 0) },
    { "rgb565be", rfbColorModeFromFormat(16, 16, 1, 1, 31, 63, 31, 11, 5, 0) },
    { "rgb555le", rfbColorModeFromFormat(16, 15, 0, 1, 31, 31, 31, 10, 5, 0) },
    { "xrgb8888le", rfbColorModeFromFormat(32, 24, 0, 1, 255, 255, 255, 16, 8, 0) },
    { "xrgb8888be", rfbColorModeFromFormat(32, 24, 1, 1, 255, 255, 255, 16, 8, 0) },
    { "rgbx8888le", rfbColorModeFromFormat(32, 24, 0, 1, 255, 255, 255, 24, 16, 8) },
    { "rgbx8888be", rfbColorModeFromFormat(32, 24, 1, 1, 255, 255, 255, 24, 16, 8) },
    { "argb32depth32", rfbColorModeFromFormat(32, 32, 0, 1, 255, 255, 255, 16, 8, 0) },
};

// The values index the encodings table in roundTripName, so both must keep the same order.
enum class Encoding { Raw, Hextile, Zrle };

// Builds a new encoder for one rectangle and returns its result, 0 when the update was sent. The
// encoder ends with the call, so state that lasts from one update to the next, such as the ZRLE
// deflate stream, needs a test that holds its own encoder.
int encodeWith(Encoding e, SrfbSink* sink, SrfbPixelSource* source, const rfbColorMode& mode, const GfRect& rect)
{
    switch (e) {
    case Encoding::Raw: {
        EncodeRaw enc(sink, source);
        enc.setColorMode(&mode);
        return enc.encode(rect);
    }
    case Encoding::Hextile: {
        EncodeHextile enc(sink, source);
        enc.setColorMode(&mode);
        return enc.encode(rect);
    }
    case Encoding::Zrle: {
        EncodeZrle enc(sink, source);
        enc.setColorMode(&mode);
        return enc.encode(rect);
    }
    }
    // Matches neither the 0 nor the 1 that the tests expect, so a value without a case fails them.
    return -1;
}

using RoundTripParam = std::tuple<FormatRow, Encoding, Picture>;

class EncoderRoundTrip : public testing::TestWithParam<RoundTripParam> { };

// Every encoding at every pixel format reproduces the converted screen byte
// for byte in a decoder written from the protocol; the rectangle is odd-sized
// so that partial tiles and partial packed bytes occur.
TEST_P(EncoderRoundTrip, DecodesToTheConvertedPixels)
{
    const auto& [format, encoding, picture] = GetParam();
    ConvertedScreen screen(203, 137);
    paint(screen, picture);
    screen.convert(format.mode);
    RecordingSink sink;
    // Columns 5 to 197 are 193 pixels, that is 12 x 16 + 1 and 3 x 64 + 1, so the last tile across
    // is one pixel wide in hextile and in ZRLE alike.
    const GfRect rect { 5, 3, 197, 130 };
    ASSERT_EQ(encodeWith(encoding, &sink, &screen, format.mode, rect), 0);
    EXPECT_EQ(sink.error, 0);

    Decoder decoder(screen.width, screen.height, clientFormat(format.mode));
    ASSERT_TRUE(decoder.apply(sink.bytes)) << decoder.error();
    EXPECT_EQ(decoder.rectangles(), 1);
    const int bpp = static_cast<int>(screen.bytes);
    for (int y = rect.top; y <= rect.bottom; ++y) {
        // Byte offset of the row's first pixel in the rectangle. At 16 bits per pixel row 3 starts
        // at (3 x 203 + 5) x 2 = 1228.
        const size_t off = (static_cast<size_t>(y) * screen.width + rect.left) * bpp;
        ASSERT_EQ(0, memcmp(&decoder.screen()[off], &screen.converted[off], static_cast<size_t>(rect.width()) * bpp))
            << "row " << y;
    }
    if (encoding == Encoding::Hextile) {
        // Hextile may split an update into several sends, but each must stay within 2048 bytes.
        for (uint32_t n : sink.sends)
            EXPECT_LE(n, 2048u);
    }
    if (encoding == Encoding::Raw) {
        EXPECT_EQ(sink.sends.size(), 1u);
    }
}

// Joins the three parameters into a test name such as bgr233_Raw_Noise. The tables are indexed by
// enumerator value, so pictures must follow the order of Picture. The names must be unique, and
// googletest accepts just letters, digits and underscores in them.
std::string roundTripName(const testing::TestParamInfo<RoundTripParam>& info)
{
    static const char* encodings[] = { "Raw", "Hextile", "Zrle" };
    static const char* pictures[] = { "Noise", "Blocks", "Stripes", "Gradient", "Text" };
    return std::string(std::get<0>(info.param).name) + "_" + encodings[static_cast<int>(std::get<1>(info.param))] + "_"
        + pictures[static_cast<int>(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(AllFormats, EncoderRoundTrip,
    testing::Combine(testing::ValuesIn(c_Formats), testing::Values(Encoding::Raw, Encoding::Hextile, Encoding::Zrle),
        testing::Values(Picture::Noise, Picture::Blocks, Picture::Stripes, Picture::Gradient, Picture::Text)),
    roundTripName);

// The deflate stream runs across updates: a second update inflates only in
// the stream that inflated the first.
TEST(EncodeZrle, UpdatesShareOneDeflateStream)
{
    const rfbColorMode mode = c_Formats[1].mode;
    ConvertedScreen screen(100, 80);
    paint(screen, Picture::Text);
    screen.convert(mode);
    RecordingSink sink;
    EncodeZrle enc(&sink, &screen);
    enc.setColorMode(&mode);
    ASSERT_EQ(enc.encode({ 0, 0, 99, 79 }), 0);
    // Marks where the second update starts in the recorded bytes.
    const size_t first = sink.bytes.size();
    ASSERT_EQ(enc.encode({ 0, 0, 99, 79 }), 0);

    Decoder both(100, 80, clientFormat(mode));
    ASSERT_TRUE(both.apply(sink.bytes)) << both.error();
    EXPECT_EQ(both.rectangles(), 2);

    // The second update has its own header and length, but its deflate data continues a stream
    // whose start went out with the first, so a decoder with a fresh inflater must fail on it.
    Decoder secondOnly(100, 80, clientFormat(mode));
    const std::vector<uint8_t> second(sink.bytes.begin() + static_cast<long>(first), sink.bytes.end());
    EXPECT_FALSE(secondOnly.apply(second));
}

TEST(EncodeZrle, UncompressedHeaderThenLengthOfTheCompressedData)
{
    const rfbColorMode mode = c_Formats[1].mode;
    ConvertedScreen screen(64, 64);
    screen.convert(mode);
    RecordingSink sink;
    EncodeZrle enc(&sink, &screen);
    enc.setColorMode(&mode);
    ASSERT_EQ(enc.encode({ 0, 0, 63, 63 }), 0);
    // 16 bytes of update and rectangle header, then a 4-byte big-endian length, then the deflate
    // data from byte 20. Byte 15 is the low byte of the encoding number, 16 for ZRLE.
    ASSERT_GE(sink.bytes.size(), 20u);
    EXPECT_EQ(sink.bytes[15], 16);
    const uint32_t length = (sink.bytes[16] << 24) | (sink.bytes[17] << 16) | (sink.bytes[18] << 8) | sink.bytes[19];
    EXPECT_EQ(length, sink.bytes.size() - 20);

    // A one-colour tile at 16 bits per pixel is the byte 1 and one pixel.
    z_stream z {};
    inflateInit(&z);
    uint8_t out[16];
    z.next_in = &sink.bytes[20];
    z.avail_in = length;
    z.next_out = out;
    z.avail_out = sizeof out;
    // Z_OK and not Z_STREAM_END: the encoder flushes the stream after an update but leaves it open
    // for the next one.
    ASSERT_EQ(inflate(&z, Z_SYNC_FLUSH), Z_OK);
    // The 64 x 64 rectangle is a single ZRLE tile: one subencoding byte and one 2-byte pixel.
    EXPECT_EQ(sizeof out - z.avail_out, 3u);
    EXPECT_EQ(out[0], 1);
    inflateEnd(&z);
}

// An unpainted, all-black 64 x 64 screen, already converted, for tests that spell out the wire
// bytes. A test that sets a pixel afterwards must convert again before it encodes.
struct Fixed {
    ConvertedScreen screen { 64, 64 };
    RecordingSink sink;
    rfbColorMode mode = c_Formats[2].mode; // 16-bit big-endian, the server's own

    Fixed() { screen.convert(mode); }
    // What follows the 16 header bytes. At least that many must have been recorded, so the tests
    // first assert that the encoder returned 0.
    std::vector<uint8_t> body() const { return { sink.bytes.begin() + 16, sink.bytes.end() }; }
};

TEST(EncodeRaw, OnePixelIsOneSendOfEighteenBytes)
{
    Fixed f;
    ASSERT_EQ(encodeWith(Encoding::Raw, &f.sink, &f.screen, f.mode, { 3, 4, 3, 4 }), 0);
    EXPECT_EQ(f.sink.sends, std::vector<uint32_t> { 18 });
    // Message type 0, padding, one rectangle; then x 3, y 4, width 1, height 1, each in two bytes,
    // and encoding 0 in four.
    const std::vector<uint8_t> header { 0, 0, 0, 1, 0, 3, 0, 4, 0, 1, 0, 1, 0, 0, 0, 0 };
    EXPECT_EQ(std::vector<uint8_t>(f.sink.bytes.begin(), f.sink.bytes.begin() + 16), header);
}

// The wire bytes are the header and then the rows as they stand in the
// conversion buffer, whether the rows lie end to end (the whole width) or
// apart (part of a row each), and the update leaves in one send.
struct RawRow {
    const char* name;
    GfRect rect;
};

class EncodeRawBytes : public testing::TestWithParam<RawRow> { };

TEST_P(EncodeRawBytes, HeaderThenRowsInOneSend)
{
    const GfRect rect = GetParam().rect;
    ConvertedScreen screen(300, 40);
    paint(screen, Picture::Noise);
    const rfbColorMode mode = c_Formats[2].mode;
    screen.convert(mode);
    RecordingSink sink;
    ASSERT_EQ(encodeWith(Encoding::Raw, &sink, &screen, mode, rect), 0);

    std::vector<uint8_t> expected(16);
    // The header comes from the encoders' own helper, so this suite checks the rows and the
    // sending; the header's bytes are spelled out in the one-pixel test above.
    srfbWriteUpdateHeader(expected.data(), rect, c_SrfbEncodingRaw);
    for (int y = rect.top; y <= rect.bottom; ++y) {
        const uint8_t* row = screen.converted.data() + (static_cast<size_t>(y) * screen.width + rect.left) * 2;
        expected.insert(expected.end(), row, row + rect.width() * 2);
    }
    EXPECT_EQ(sink.bytes, expected);
    EXPECT_EQ(sink.sends, std::vector<uint32_t> { static_cast<uint32_t>(expected.size()) });
}

// PartOfEachRow is 144 pixels by 29 rows, so 16 + 144 x 2 x 29 = 8368 bytes must leave in one
// send. LastColumn takes a single pixel from each of the 40 rows.
INSTANTIATE_TEST_SUITE_P(Rects, EncodeRawBytes,
    testing::Values(RawRow { "WholeScreen", { 0, 0, 299, 39 } }, RawRow { "OneRow", { 0, 0, 299, 0 } },
        RawRow { "PartOfEachRow", { 7, 3, 150, 31 } }, RawRow { "LastColumn", { 299, 0, 299, 39 } }),
    [](const testing::TestParamInfo<RawRow>& info) { return std::string(info.param.name); });

TEST(EncodeHextile, BlackRectangleSendsColoursOnceThenEmptyTiles)
{
    Fixed f;
    ASSERT_EQ(encodeWith(Encoding::Hextile, &f.sink, &f.screen, f.mode, { 0, 0, 31, 15 }), 0);
    // The rectangle is two tiles. The first has flags 6 (background 2 + foreground 4) and two
    // 2-byte colours; the second is a lone 0, since nothing changed.
    EXPECT_EQ(f.body(), (std::vector<uint8_t> { 6, 0, 0, 0, 0, 0 }));
}

TEST(EncodeHextile, OneOtherPixelIsOneSubrectangle)
{
    Fixed f;
    f.screen.px(3, 5) = 0xFFFFFFFFu;
    f.screen.convert(f.mode);
    ASSERT_EQ(encodeWith(Encoding::Hextile, &f.sink, &f.screen, f.mode, { 0, 0, 15, 15 }), 0);
    // Flags 14 add sub-rectangles (8) to both colours. After the colours come the count 1, then
    // 0x35 for x 3 and y 5, then 0x00 for width and height, each stored less one.
    EXPECT_EQ(f.body(), (std::vector<uint8_t> { 14, 0, 0, 0xFF, 0xFF, 1, 0x35, 0x00 }));
}

TEST(EncodeHextile, RawTileKeepsTheLastColours)
{
    // Three tiles: the first and third are black with one white pixel at (1, 1), and the middle
    // one holds a third colour and goes out raw.
    Fixed f;
    f.screen.px(1, 1) = 0xFFFFFFFFu;
    f.screen.px(17, 1) = 0xFFFFFFFFu;
    f.screen.px(18, 2) = 0xFF0000FFu;
    f.screen.px(33, 1) = 0xFFFFFFFFu;
    f.screen.convert(f.mode);
    ASSERT_EQ(encodeWith(Encoding::Hextile, &f.sink, &f.screen, f.mode, { 0, 0, 47, 15 }), 0);
    const std::vector<uint8_t> body = f.body();
    // 8 bytes for the first tile, flag 1 and 16 x 16 x 2 = 512 bytes for the raw one, 4 bytes for
    // the last, which repeats no colour.
    ASSERT_EQ(body.size(), 8u + 1 + 512 + 4);
    EXPECT_EQ(std::vector<uint8_t>(body.begin(), body.begin() + 9),
        (std::vector<uint8_t> { 14, 0, 0, 0xFF, 0xFF, 1, 0x11, 0x00, 1 }));
    // After the raw tile only the sub-rectangle follows.
    EXPECT_EQ(std::vector<uint8_t>(body.end() - 4, body.end()), (std::vector<uint8_t> { 8, 1, 0x11, 0x00 }));
}

// Hextile at 32 bits per pixel is sent like the other sizes.
TEST(EncodeHextile, ThirtyTwoBitsPerPixelIsSent)
{
    ConvertedScreen screen(20, 20);
    const rfbColorMode mode = c_Formats[4].mode;
    screen.convert(mode);
    RecordingSink sink;
    ASSERT_EQ(encodeWith(Encoding::Hextile, &sink, &screen, mode, { 0, 0, 19, 19 }), 0);
    // Four tiles: 16 x 16, 4 x 16, 16 x 4 and 4 x 4, all black.
    EXPECT_EQ(std::vector<uint8_t>(sink.bytes.begin() + 16, sink.bytes.end()),
        (std::vector<uint8_t> { 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
}

struct RefusalRow {
    const char* name;
    uint32_t bitsPerPixel;
    GfRect rect;
};

class EncoderRefuses : public testing::TestWithParam<RefusalRow> { };

TEST_P(EncoderRefuses, SendsNothing)
{
    ConvertedScreen screen(32, 32);
    rfbColorMode mode = c_Formats[2].mode;
    screen.convert(mode);
    // Changed after the conversion, so in the first two rows the mode disagrees with the 16-bit
    // pixels in the buffer.
    mode.bitsPerPixel = GetParam().bitsPerPixel;
    for (Encoding e : { Encoding::Raw, Encoding::Hextile, Encoding::Zrle }) {
        RecordingSink sink;
        // 1 is the encoders' refusal. It must come before the header goes out, or the client would
        // wait for a rectangle that doesn't follow.
        EXPECT_EQ(encodeWith(e, &sink, &screen, mode, GetParam().rect), 1);
        EXPECT_TRUE(sink.bytes.empty());
    }
}

// The last two rows keep the right 16 bits, so the rectangle alone causes the refusal: { 5, 5, 4,
// 4 } has its right edge before its left, and 40 lies past the last column and row, 31.
INSTANTIATE_TEST_SUITE_P(Rows, EncoderRefuses,
    testing::Values(RefusalRow { "bpp24", 24, { 0, 0, 9, 9 } },
        RefusalRow { "bppDiffersFromBuffer", 32, { 0, 0, 9, 9 } }, RefusalRow { "emptyRect", 16, { 5, 5, 4, 4 } },
        RefusalRow { "offScreen", 16, { 20, 20, 40, 40 } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
