/*
 * Checks GfBuffer's pixel memory, its checksum and its JPEG writer, whose files are decoded again
 * with djpeg. Tests that touch pixels take a pointer from lockMemBuf or scanLine and call
 * unlockMemBuf when done with it. The file tests take their paths from the sysroot of their
 * fixture.
 */
#include "graphics/GfBuffer.h"

#include "support/JpegCheck.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

TEST(GfBuffer, NewBufferIsRedWithAlphaZero)
{
    GfBuffer buffer(7, 3);
    // Seven pixels of four bytes each, with no padding at the end of a row.
    ASSERT_EQ(buffer.getStride(), 28);
    for (int y = 0; y < 3; ++y) {
        GfRgb* row = buffer.scanLine(y);
        ASSERT_NE(row, nullptr);
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(row[x], 0x00FF0000u);
        buffer.unlockMemBuf();
    }
}

TEST(GfBuffer, EmptyBufferFillsNothingAndChecksumsNoBytes)
{
    GfBuffer wide(5, 0);
    wide.fill(0x12345678);
    // With no bytes the register stays zero, and the final inversion turns it into all ones.
    EXPECT_EQ(wide.calculateCrc32(), 0xFFFFFFFFul);
    GfBuffer none(0, 4);
    EXPECT_EQ(none.calculateCrc32(), 0xFFFFFFFFul);
}

TEST(GfBuffer, ChecksumStartsWithAZeroRegister)
{
    // The usual CRC-32, whose register starts with all ones, would give 0x352441C2 for the same
    // text.
    EXPECT_EQ(GfBuffer::crc32Of("abc", 3), 0x359A672Ful);
    GfBuffer buffer(4, 2);
    buffer.fill(0x01020304);
    GfRgb* pixels = buffer.lockMemBuf();
    // 4 x 2 pixels of four bytes make 32 bytes.
    unsigned long expected = GfBuffer::crc32Of(pixels, 32);
    buffer.unlockMemBuf();
    EXPECT_EQ(buffer.calculateCrc32(), expected);
}

TEST(GfBuffer, DisconnectZeroesTheFields)
{
    GfBuffer buffer(3, 3);
    buffer.disconnect();
    EXPECT_EQ(buffer.getBytesPerPixel(), 0);
    EXPECT_EQ(buffer.getWidth(), 0);
    EXPECT_EQ(buffer.getStride(), 0);
    EXPECT_EQ(buffer.scanLine(0), nullptr);
}

class GfBufferJpeg : public SysRootTest { };

TEST_F(GfBufferJpeg, WritesAPictureDjpegDecodes)
{
    GfBuffer buffer(40, 24);
    buffer.fill(0xFF0000FF); // blue
    GfRgb* pixels = buffer.lockMemBuf();
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 20; ++x)
            pixels[y * 40 + x] = 0xFFFF0000; // left half red
    buffer.unlockMemBuf();

    const std::string path = sysroot.path("/tmp/shot.jpg");
    ASSERT_EQ(buffer.saveAsJpeg(path.c_str()), 0);
    DecodedJpeg jpeg = decodeWithDjpeg(path);
    ASSERT_TRUE(jpeg.ok());
    EXPECT_EQ(jpeg.width, 40);
    EXPECT_EQ(jpeg.height, 24);
    // Both samples lie well away from the colour edge at x = 20, where JPEG blocks mix red and
    // blue. The bounds are loose because the compression is lossy.
    const unsigned char* red = jpeg.at(5, 12);
    const unsigned char* blue = jpeg.at(34, 12);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[2], 60);
    EXPECT_GT(blue[2], 200);
    EXPECT_LT(blue[0], 60);
    EXPECT_FALSE(sysroot.exists("/tmp/shot.jpg.tmp"));
}

TEST_F(GfBufferJpeg, MissingDirectoryGivesOneAndTheNextSaveStillWorks)
{
    LineCollector lines;
    GfBuffer buffer(8, 8);
    EXPECT_EQ(buffer.saveAsJpeg(sysroot.path("/no/such/dir/x.jpg").c_str()), 1);
    // The 2 is ENOENT. The save after it shows that a failed one leaves the buffer usable.
    EXPECT_FALSE(lines.with("GfBuffer::saveAsJpeg Could not open file for write (2)").empty());
    EXPECT_EQ(buffer.saveAsJpeg(sysroot.path("/tmp/y.jpg").c_str()), 0);
    EXPECT_TRUE(decodeWithDjpeg(sysroot.path("/tmp/y.jpg")).ok());
}

// A picture saved through a link lands where the link leads; the link stays.
TEST_F(GfBufferJpeg, SavingThroughALinkKeepsTheLink)
{
    GfBuffer buffer(8, 8);
    sysroot.write("/tmp/shots/real.jpg", "old");
    // A relative target is resolved from the link's own directory, so it stays inside the test's
    // tree.
    std::filesystem::create_symlink("shots/real.jpg", sysroot.path("/tmp/shot.jpg"));
    ASSERT_EQ(buffer.saveAsJpeg(sysroot.path("/tmp/shot.jpg").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(sysroot.path("/tmp/shot.jpg")));
    EXPECT_TRUE(decodeWithDjpeg(sysroot.path("/tmp/shots/real.jpg")).ok());
}

// The failure must also leave no file behind.
TEST_F(GfBufferJpeg, AnEmptyPictureIsAFailureNotASuccess)
{
    GfBuffer buffer(0, 0);
    EXPECT_NE(buffer.saveAsJpeg(sysroot.path("/tmp/empty.jpg").c_str()), 0);
    EXPECT_FALSE(sysroot.exists("/tmp/empty.jpg"));
}

} // namespace
