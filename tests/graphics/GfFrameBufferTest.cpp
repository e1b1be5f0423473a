/*
 * Checks GfFrameBuffer::copyToScreen through a screen held in memory, which starts out filled with
 * 0x00FF0000, so untouched pixels can be told from copied ones. Rectangles name their last column
 * and row, not one past them. Pixels are converted on the way, rectangles outside the screen are
 * logged and skipped, and each source lock must be given back.
 */
#include "support/MemoryFrameBuffer.h"

#include "support/LineCollector.h"

#include <gtest/gtest.h>

namespace {

struct PixelRow {
    const char* name;
    GfRgb in;
    GfRgb out;
};

class GfFrameBufferPixel : public ::testing::TestWithParam<PixelRow> { };

TEST_P(GfFrameBufferPixel, SoftwareCopyFoldsAlphaOfMarkedPixels)
{
    EXPECT_EQ(GfFrameBuffer::screenPixel(GetParam().in), GetParam().out);

    MemoryFrameBuffer screen(4, 4);
    GfBuffer source(4, 4);
    source.fill(GetParam().in);
    screen.copyToScreen({ 1, 1, 2, 2 }, &source);
    EXPECT_EQ(screen.screenPixel(1, 1), GetParam().out);
    EXPECT_EQ(screen.screenPixel(2, 2), GetParam().out);
    EXPECT_EQ(screen.screenPixel(0, 0), 0x00FF0000u); // outside: untouched
}

// The marked inputs have their lowest bit set, the unmarked one has it clear. In both marked rows
// the low three bits of red become alpha >> 5: 0x12 gives 0, so 34 turns into 30, and 0xC3 gives
// 6, so 10 turns into 16.
INSTANTIATE_TEST_SUITE_P(Rows, GfFrameBufferPixel,
    ::testing::Values(PixelRow { "MarkedAlpha12", 0x12345679, 0x00305279 },
        PixelRow { "MarkedAlphaC3", 0xC3102041, 0x00162041 },
        PixelRow { "UnmarkedDropsAlpha", 0x80FFFFFE, 0x00FFFFFE }),
    [](const auto& info) { return std::string(info.param.name); });

struct BadRect {
    const char* name;
    GfRect rect;
};

class GfFrameBufferInvalid : public ::testing::TestWithParam<BadRect> { };

TEST_P(GfFrameBufferInvalid, RectangleOutsideIsLoggedAndNotCopied)
{
    Logger::Instance()->Enable("graphic");
    LineCollector lines;
    MemoryFrameBuffer screen(10, 10);
    GfBuffer source(10, 10);
    source.fill(0xFF00FF00);
    screen.copyToScreen(GetParam().rect, &source);
    EXPECT_FALSE(lines.with("GfFrameBuffer::copyToScreen Invalid").empty());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(screen.screenPixel(x, y), 0x00FF0000u);
}

// On a 10 x 10 screen the last valid edge is 9, so a right or bottom of 10 is already outside.
INSTANTIATE_TEST_SUITE_P(Rows, GfFrameBufferInvalid,
    ::testing::Values(BadRect { "RightAtWidth", { 0, 0, 10, 5 } }, BadRect { "BottomAtHeight", { 0, 0, 5, 10 } },
        BadRect { "NegativeLeft", { -1, 0, 5, 5 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GfFrameBufferEmpty, EmptyRectangleInsideCopiesNothingAndIsNotLogged)
{
    // The category must be on, or the missing log line would prove nothing.
    Logger::Instance()->Enable("graphic");
    LineCollector lines;
    MemoryFrameBuffer screen(10, 10);
    GfBuffer source(10, 10);
    source.fill(0xFF00FF00);
    // With inclusive edges, 0 to -1 is a width of -1 - 0 + 1 = 0.
    screen.copyToScreen({ 0, 0, -1, -1 }, &source);
    EXPECT_TRUE(lines.with("GfFrameBuffer::copyToScreen Invalid").empty());
    EXPECT_EQ(screen.screenPixel(0, 0), 0x00FF0000u);
}

// Like the blitter buffer: every lock, failed or not, holds until its unlock.
class RefusingSource : public GfBuffer {
public:
    RefusingSource(int width, int height)
        : GfBuffer(width, height)
    {
    }
    GfRgb* lockMemBuf() override
    {
        // Counted although the lock fails, so a caller that skips the unlock after a null leaves 1
        // behind.
        ++m_held;
        return nullptr;
    }
    void unlockMemBuf() override { --m_held; }

    int m_held = 0;
};

TEST(GfFrameBufferLocks, SourceRowsThatFailToLockAreGivenBackAndNotCopied)
{
    MemoryFrameBuffer screen(4, 4);
    RefusingSource source(4, 4);
    screen.copyToScreen({ 0, 1, 3, 2 }, &source);
    EXPECT_EQ(source.m_held, 0);
    EXPECT_EQ(screen.screenPixel(0, 1), 0x00FF0000u);
}

} // namespace
