/*
 * Draws into small C2dBuffers and checks the stored pixels, the checksum, the locking and the JPEG
 * output, including a buffer over the caller's memory and one whose surface was refused. Each test
 * builds its own buffers, so no pixels carry over. Direct pixel access is paired with
 * unlockMemBuf, which pixelAt does for the tests that only read.
 */
#include "imx/C2dBuffer.h"

#include "imx/C2dInterface.h"
#include "support/JpegCheck.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

GfRgb pixelAt(C2dBuffer& buffer, int x, int y)
{
    GfRgb* row = buffer.scanLine(y);
    // A failed lock yields a value no test here expects, so the comparison fails instead of a null
    // row being read.
    GfRgb pixel = row != nullptr ? row[x] : 0xDEADBEEF;
    buffer.unlockMemBuf();
    return pixel;
}

TEST(C2dBuffer, NewBufferIsOpaqueBlackInASurface)
{
    C2dBuffer buffer(21, 5);
    ASSERT_TRUE(buffer.hasSurface());
    EXPECT_EQ(buffer.getBytesPerPixel(), 4);
    // 21 pixels of 4 bytes need 84; the stride may be larger.
    EXPECT_GE(buffer.getStride(), 84); // the library's choice
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(pixelAt(buffer, x, y), 0xFF000000u);
}

struct FillRow {
    const char* name;
    GfRgb colour;
    GfRgb stored;
};

class C2dBufferFill : public ::testing::TestWithParam<FillRow> { };

TEST_P(C2dBufferFill, StoresThePremultipliedColour)
{
    EXPECT_EQ(C2dBuffer::premultiplied(GetParam().colour), GetParam().stored);
    C2dBuffer buffer(6, 4);
    buffer.fill(GetParam().colour);
    EXPECT_EQ(pixelAt(buffer, 0, 0), GetParam().stored);
    EXPECT_EQ(pixelAt(buffer, 5, 3), GetParam().stored);
}

// Half alpha takes red 0xFF to 0x7F (255 * 128 / 256, rounded down). Green 1 falls to 0, while red
// and blue 1 stay 1 in these rows. Opaque colours skip the scaling, which would otherwise turn
// 0x12 into 0x11.
INSTANTIATE_TEST_SUITE_P(Rows, C2dBufferFill,
    ::testing::Values(FillRow { "HalfAlphaKeepsTheMark", 0x80FF0101, 0x807F0001 },
        FillRow { "SmallRedStaysAtLeastOne", 0x10010000, 0x10010000 },
        FillRow { "SmallGreenHasNoMinimum", 0x10000100, 0x10000000 },
        FillRow { "OpaquePassesUnchanged", 0xFF123457, 0xFF123457 },
        FillRow { "TransparentKeepsARedTrace", 0x00FFFFFE, 0x00010000 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(C2dBuffer, ChecksumIsThatOfThePixelMemory)
{
    C2dBuffer buffer(10, 3);
    buffer.fill(0xFF336699);
    GfRgb* pixels = buffer.lockMemBuf();
    ASSERT_NE(pixels, nullptr);
    // One pixel now differs from the plain fill, so the second buffer below must give another
    // checksum.
    pixels[4] = 0xFF000001;
    const unsigned long expected = GfBuffer::crc32Of(pixels, buffer.byteCount());
    buffer.unlockMemBuf();
    EXPECT_EQ(buffer.calculateCrc32(), expected);

    C2dBuffer other(10, 3);
    other.fill(0xFF336699);
    EXPECT_NE(other.calculateCrc32(), expected);
}

TEST(C2dBuffer, BufferMutexNestsOnOneThread)
{
    C2dBuffer buffer(4, 4);
    buffer.takeBufferMutex();
    // Locks again while this thread already holds the buffer mutex; the two are then released in
    // reverse order.
    GfRgb* row = buffer.scanLine(2);
    EXPECT_NE(row, nullptr);
    buffer.unlockMemBuf();
    buffer.giveBufferMutex();
}

TEST(C2dBuffer, OverCallerMemoryThePixelsAreTheCallers)
{
    // Declared before the buffer, so it outlives it. The stride of 32 bytes is 8 pixels without
    // padding, which makes memory[31] the last pixel.
    std::vector<GfRgb> memory(8 * 4, 0x12345678);
    C2dSurfaceDef def { C2D_COLOR_ARGB8888, 8, 4, 32, nullptr, memory.data(), 1 };
    C2dBuffer buffer(def, 8, 4);
    ASSERT_TRUE(buffer.hasSurface());
    EXPECT_EQ(memory[31], 0xFF000000u); // a new buffer is black, in the caller's memory
    buffer.fill(0xFF00FF00);
    EXPECT_EQ(memory[0], 0xFF00FF00u);
}

TEST(C2dBuffer, WithoutASurfaceNothingIsDrawnAndLocksFail)
{
    // Must exist before the buffer, as the constructor already logs the refused surface.
    LineCollector lines;
    C2dBuffer buffer(0, 7); // refused by the blitter interface
    EXPECT_FALSE(buffer.hasSurface());
    buffer.fill(0xFFFFFFFF);
    EXPECT_EQ(buffer.lockMemBuf(), nullptr);
    // Unlocking after a failed lock has to be harmless too.
    buffer.unlockMemBuf();
    EXPECT_FALSE(lines.with("C2dBuffer::connect(int, int) createSurface() surface=").empty());
    EXPECT_FALSE(lines.with("error locking surface").empty());
}

class C2dBufferJpeg : public SysRootTest { };

TEST_F(C2dBufferJpeg, WritesThePictureDjpegDecodes)
{
    // Neither side is a multiple of 8, so the picture ends in partial JPEG blocks.
    C2dBuffer buffer(33, 17);
    buffer.fill(0xFF00C000);
    const std::string path = sysroot.path("/tmp/c2d.jpg");
    ASSERT_EQ(buffer.saveAsJpeg(path.c_str()), 0);
    DecodedJpeg jpeg = decodeWithDjpeg(path);
    ASSERT_TRUE(jpeg.ok());
    EXPECT_EQ(jpeg.width, 33);
    EXPECT_EQ(jpeg.height, 17);
    // JPEG is lossy, so the centre pixel is checked by bounds: red near 0, green near 192.
    EXPECT_LT(jpeg.at(16, 8)[0], 30);
    EXPECT_GT(jpeg.at(16, 8)[1], 170);
}

} // namespace
