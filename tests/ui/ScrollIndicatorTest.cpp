// The scroll bar of a wrapping row whose thumb runs round the end of the
// track: the piece after the seam gets its body only where there is room
// beside its leading cap.
#include "ui/subpages/ScrollIndicator.h"

#include "support/DrawCanvas.h"

#include <gtest/gtest.h>

namespace {

constexpr GfRgb c_ground = 0xFF404040u;
constexpr GfRgb c_thumb = 0x9E9E9Eu;

struct SeamCase {
    int start; // where the thumb's leading cap stands
    bool bodyAtTrackEnd;
};

class WrappedThumb : public ::testing::TestWithParam<SeamCase>, protected DrawCanvas {
protected:
    WrappedThumb()
        : DrawCanvas(100, 20)
    {
    }
};

TEST_P(WrappedThumb, HasABodyBeforeTheSeamOnlyWithRoom)
{
    const GfRect client { 0, 0, 99, 19 };
    ScrollIndicator bar(false);
    bar.setTrack(client);
    bar.setContentLength(500); // a thumb of 100 x 100 / 500 = 20 pixels
    ASSERT_EQ(bar.thumbLength(), 20);
    bar.setAlpha(255);
    // start = (100 - 1 - 20) x position, truncated; the end wraps to start - 80.
    bar.setPosition((static_cast<float>(GetParam().start) + 0.5f) / 79.0f, true);
    clear(c_ground);
    bar.draw(painter, client);
    GfRgb* pixels = buffer.lockMemBuf();
    // The body's middle row, in the track's last column.
    const GfRgb last = pixels[(19 - 3) * buffer.getStride() / 4 + 99] & 0x00FFFFFFu;
    // The leading cap's widest fill column.
    const GfRgb cap = pixels[(19 - 3) * buffer.getStride() / 4 + GetParam().start + 2] & 0x00FFFFFFu;
    buffer.unlockMemBuf();
    EXPECT_EQ(cap, c_thumb);
    EXPECT_EQ(last, GetParam().bodyAtTrackEnd ? c_thumb : (c_ground & 0x00FFFFFFu));
}

INSTANTIATE_TEST_SUITE_P(
    Seam, WrappedThumb, ::testing::Values(SeamCase { 90, true }, SeamCase { 94, true }, SeamCase { 95, false }));

} // namespace
