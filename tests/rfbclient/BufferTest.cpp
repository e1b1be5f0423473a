/*
 * Checks the pixel buffer of a remote screen: the form in which it stores pixels, the areas its
 * writing calls refuse, copies between overlapping blocks, and what an attached view is told and
 * when. The frames are 8 by 6 pixels, small enough to compare whole before and after a call. Two
 * tables of cases drive the refusals and the copies. A buffer has no image until resize is called,
 * so tests that expect a write to succeed call it first.
 */
#include "RecordingView.h"
#include "rfbclient/RfbBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Width and height differ, so that swapped coordinates would show.
constexpr int c_w = 8;
constexpr int c_h = 6;

// A frame whose every pixel is its own number, to see what moved where.
void number(RfbBuffer& b)
{
    for (int y = 0; y < c_h; ++y)
        for (int x = 0; x < c_w; ++x) {
            // The numbers are unique because x stays below 16. The shift keeps bit 0 clear, which
            // the buffer drops when it stores a pixel; without it neighbours would read back
            // equal. The pixel at 3, 2 is 35 shifted to 70.
            const uint32_t v = uint32_t(y * 16 + x) << 1;
            b.setRow(x, y, 1, &v);
        }
}

// Row after row, so pixel x, y is at index y * width + x, which the overlap test relies on.
std::vector<uint32_t> frame(const RfbBuffer& b)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            out.push_back(b.pixel(x, y));
    return out;
}

} // namespace

TEST(Buffer, StoredPixelsAreOpaqueWithBlueBitZeroClear)
{
    RfbBuffer b("host", 5900);
    ASSERT_TRUE(b.resize(c_w, c_h));
    EXPECT_EQ(b.pixel(3, 3), 0xFF000000u) << "a new frame is opaque black";
    const uint32_t white = 0x00FFFFFF;
    ASSERT_EQ(b.setRow(0, 0, 1, &white), 0);
    // Storing sets the top byte to FF and clears the lowest blue bit: 00FFFFFF becomes FFFFFFFE.
    EXPECT_EQ(b.pixel(0, 0), 0xFFFFFFFEu);
    // The top byte handed in does not survive: 12345679 is stored as FF345678.
    ASSERT_EQ(b.fillRect(1, 1, 2, 2, 0x12345679), 0);
    EXPECT_EQ(b.pixel(2, 2), 0xFF345678u);
}

TEST(Buffer, LastRowIsWrittenAndTheRowBelowRefused)
{
    RfbBuffer b("host", 5900);
    ASSERT_TRUE(b.resize(c_w, c_h));
    std::vector<uint32_t> row(c_w, 0x00ABCDEE);
    // The colour is even, so only its top byte changes when it is stored.
    EXPECT_EQ(b.setRow(0, c_h - 1, c_w, row.data()), 0);
    EXPECT_EQ(b.pixel(c_w - 1, c_h - 1), 0xFFABCDEEu);
    EXPECT_NE(b.setRow(0, c_h, c_w, row.data()), 0);
}

struct OutOfFrame {
    const char* name;
    int x, y, w, h;
};

class BufferOutOfFrame : public ::testing::TestWithParam<OutOfFrame> { };

// Every primitive refuses an area that does not lie wholly inside the frame
// and leaves the frame as it was.
TEST_P(BufferOutOfFrame, EveryPrimitiveRefusesAndWritesNothing)
{
    const OutOfFrame& r = GetParam();
    RfbBuffer b("host", 5900);
    ASSERT_TRUE(b.resize(c_w, c_h));
    number(b);
    const std::vector<uint32_t> before = frame(b);
    // Never read: every area of the table is refused before its pixels.
    std::vector<uint32_t> pixels(1, 0x00FF0000);
    EXPECT_NE(b.setRect(r.x, r.y, r.w, r.h, pixels.data()), 0);
    EXPECT_NE(b.fillRect(r.x, r.y, r.w, r.h, 0x00FF0000), 0);
    // The area serves first as the destination and then as the source, so a check of just one end
    // would be caught.
    EXPECT_NE(b.copyRect(r.x, r.y, r.w, r.h, 0, 0), 0) << "destination outside";
    EXPECT_NE(b.copyRect(0, 0, r.w, r.h, r.x, r.y), 0) << "source outside";
    EXPECT_EQ(frame(b), before);
}

// RightEdgeByOne starts at column 7 and is 2 wide, so it ends one past the width of 8. FarOutside
// takes its origin and size from the upper end of the 16-bit range.
INSTANTIATE_TEST_SUITE_P(Areas, BufferOutOfFrame,
    ::testing::Values(OutOfFrame { "LeftOfFrame", -1, 0, 2, 2 }, OutOfFrame { "AboveFrame", 0, -1, 2, 2 },
        OutOfFrame { "RightEdgeByOne", c_w - 1, 0, 2, 1 }, OutOfFrame { "BottomEdgeByOne", 0, c_h - 1, 1, 2 },
        OutOfFrame { "FarOutside", 60000, 60000, 65535, 65535 }, OutOfFrame { "WiderThanFrame", 0, 0, c_w + 1, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Buffer, NoImageRefusesEveryWrite)
{
    RfbBuffer b("host", 5900);
    const uint32_t v = 1;
    EXPECT_NE(b.setRow(0, 0, 1, &v), 0);
    EXPECT_NE(b.fillRect(0, 0, 1, 1, v), 0);
    EXPECT_NE(b.copyRect(0, 0, 1, 1, 0, 0), 0);
}

// dx, dy is where the block goes and sx, sy where it comes from. With blocks of 5 by 4, both
// corners must stay within 3, 2, or the copy would be refused.
struct Overlap {
    const char* name;
    int dx, dy, sx, sy;
};

class BufferCopyOverlap : public ::testing::TestWithParam<Overlap> { };

// The copy equals one made through a separate buffer, whichever way the
// blocks overlap: nothing smears.
TEST_P(BufferCopyOverlap, EqualsACopyThroughASeparateBuffer)
{
    const Overlap& o = GetParam();
    const int w = 5, h = 4;
    RfbBuffer b("host", 5900);
    ASSERT_TRUE(b.resize(c_w, c_h));
    number(b);
    std::vector<uint32_t> expected = frame(b);
    // The expected frame is computed from this untouched copy. Reading from expected itself would
    // pick up pixels the loop has already overwritten.
    const std::vector<uint32_t> source = expected;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            expected[size_t(o.dy + y) * c_w + o.dx + x] = source[size_t(o.sy + y) * c_w + o.sx + x];
    ASSERT_EQ(b.copyRect(o.dx, o.dy, w, h, o.sx, o.sy), 0);
    EXPECT_EQ(frame(b), expected);
}

// The directions need different copying orders. In OneRightSameRows, going from left to right
// pixel by pixel would spread column 0 over columns 1 to 5.
INSTANTIATE_TEST_SUITE_P(Directions, BufferCopyOverlap,
    ::testing::Values(Overlap { "OneRightSameRows", 1, 0, 0, 0 }, Overlap { "OneLeftSameRows", 0, 0, 1, 0 },
        Overlap { "OneDown", 0, 1, 0, 0 }, Overlap { "OneUp", 0, 0, 0, 1 }, Overlap { "DownRight", 2, 2, 1, 1 },
        Overlap { "UpLeft", 1, 1, 2, 2 }, Overlap { "SamePlace", 1, 1, 1, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Buffer, ResizeToTheSameSizeClearsToBlackAndMarksAllDirty)
{
    RfbBuffer b("host", 5900);
    ASSERT_TRUE(b.resize(c_w, c_h));
    number(b);
    // Numbering the frame marked it dirty. Without this call the last check could pass on those
    // old marks.
    b.clearDirty();
    ASSERT_TRUE(b.resize(c_w, c_h));
    EXPECT_EQ(b.pixel(5, 5), 0xFF000000u);
    // The corners are inclusive, so 8 by 6 pixels end at 7, 5.
    EXPECT_EQ(b.dirty(), (GfRect { 0, 0, c_w - 1, c_h - 1 }));
}

TEST(Buffer, DirtyGrowsByWritesInsideTheBoundsOnly)
{
    RfbBuffer b("host", 5900);
    ASSERT_TRUE(b.resize(c_w, c_h));
    b.clearDirty();
    b.fillRect(1, 1, 1, 1, 0);
    b.fillRect(4, 3, 2, 2, 0);
    // One rectangle around both fills: the second covers 4, 3 to 5, 4, and the untouched pixels
    // between the two count as dirty too.
    EXPECT_EQ(b.dirty(), (GfRect { 1, 1, 5, 4 }));
    // Columns 6 to 9 reach past the last column, 7. The area is left out whole, not clipped.
    b.addDirty(6, 0, 4, 1);
    EXPECT_EQ(b.dirty(), (GfRect { 1, 1, 5, 4 })) << "an area reaching out of the bounds does not count";
}

TEST(Buffer, ViewIsToldOncePerUpdateAndOnlyOfNewStates)
{
    RfbBuffer b("host", 5900);
    ASSERT_TRUE(b.resize(c_w, c_h));
    RecordingView view;
    b.attachView(&view);
    EXPECT_EQ(view.states(), std::vector<int> { 0 }) << "attaching tells the current state";
    ASSERT_EQ(view.areas().size(), 1u) << "and hands over what is dirty";
    b.fillRect(0, 0, 2, 2, 0);
    b.fillRect(3, 3, 1, 1, 0);
    // The first call hands over one rectangle around both fills, the second finds nothing new.
    // With the area from attaching that makes two.
    b.updateView();
    b.updateView();
    ASSERT_EQ(view.areas().size(), 2u);
    EXPECT_EQ(view.areas()[1], (GfRect { 0, 0, 3, 3 }));
    b.setState(RfbBuffer::c_stateAttempting);
    b.setState(RfbBuffer::c_stateAttempting);
    EXPECT_EQ(view.states(), (std::vector<int> { 0, 10 }));
    // The view is declared after the buffer and so is destroyed first; detaching keeps the buffer
    // from holding a pointer to it.
    b.detachView(&view);
}

TEST(Buffer, StatesHaveTheirStatusTexts)
{
    EXPECT_STREQ(RfbBuffer::stateText(0), "No connection");
    EXPECT_STREQ(RfbBuffer::stateText(2), "connection failed Host");
    EXPECT_STREQ(RfbBuffer::stateText(3), "connection failed Server Error");
    EXPECT_STREQ(RfbBuffer::stateText(4), "connection failed password");
    EXPECT_STREQ(RfbBuffer::stateText(5), "connection terminated");
    EXPECT_STREQ(RfbBuffer::stateText(10), "Attempting connection");
    EXPECT_STREQ(RfbBuffer::stateText(11), "connected");
}
