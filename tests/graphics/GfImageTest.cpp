// The software image's own operations: blank and raw images, fill, marks,
// grey, alpha state, resize, copy, pixel access and the hit test.
#include "graphics/GfImage.h"

#include "ImagesTestSupport.h"
#include "graphics/GfImageFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A 32-bit image that is not eligible for the flash cache, with its parameters, expiry time and
// group all zero.
std::unique_ptr<GfImage> blank(int width, int height)
{
    return std::unique_ptr<GfImage>(
        GfImage::getFactory()->create(width, height, 32, false, GfString("blank"), 0, 0, 0, 0));
}

TEST(GfImageBlank, IsTransparentBlackWithItsGeometryAndPendingAlpha)
{
    auto image = blank(3, 2);
    ASSERT_TRUE(image->hasPixels());
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_EQ(image->getStride(), 12);
    EXPECT_EQ(image->getBytesPerPixel(), 4);
    // 3 * 2 pixels of 4 bytes are the 24 added to the object's own size.
    EXPECT_EQ(image->getCacheSize(), sizeof(GfImage) + 24);
    EXPECT_EQ(image->getAlphaState(), GfImage::c_alphaPending);
    EXPECT_STREQ(image->getName(), "blank");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image->pixel(x, y), 0u);
    // Comes last because hasAlpha() settles the pending state, which the check above still needs.
    EXPECT_TRUE(image->hasAlpha());
}

TEST(GfImageBlank, ZeroSizeGivesAnImageWithoutPixels)
{
    auto image = blank(0, 5);
    EXPECT_FALSE(image->hasPixels());
    // Reading a pixel from an image that has none gives 0 and touches no memory.
    EXPECT_EQ(image->pixel(0, 0), 0u);
}

TEST(GfImageBlank, TheConstructorKeepsTheCacheFacts)
{
    std::unique_ptr<GfImage> image(GfImage::getFactory()->create(2, 2, 32, true, GfString("x"), 5, 6, 12345, 77));
    EXPECT_TRUE(image->m_nvEligible);
    EXPECT_EQ(image->m_expireTime, 12345);
    EXPECT_EQ(image->m_group, 77u);
    EXPECT_EQ(image->getParam1(), 5);
    EXPECT_EQ(image->getParam2(), 6);
}

TEST(GfImageRaw, TriplesBecomeOpaquePixels)
{
    const unsigned char rgb[] = { 0x10, 0x20, 0x30, 0xFF, 0x00, 0x81 };
    std::unique_ptr<GfImage> image(
        GfImage::getFactory()->create(sizeof rgb, reinterpret_cast<const char*>(rgb), 2, 1, GfImage::Rgb24));
    ASSERT_TRUE(image->hasPixels());
    // Bytes arrive as red, green, blue and end up below an alpha of 0xFF. The second pixel keeps
    // its blue of 0x81: raw data does not lose the mark bit as decoded pictures do.
    EXPECT_EQ(image->pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(image->pixel(1, 0), 0xFFFF0081u);
    EXPECT_FALSE(image->hasAlpha());
}

TEST(GfImageRaw, DataShortOfTheGeometryIsRefused)
{
    // 2 x 1 triples need 6 bytes, one more than this. create() shows the refusal only as missing
    // pixels, so init() is called as well for its code.
    const char rgb[5] = {};
    std::unique_ptr<GfImage> image(GfImage::getFactory()->create(sizeof rgb, rgb, 2, 1, GfImage::Rgb24));
    EXPECT_FALSE(image->hasPixels());
    EXPECT_EQ(image->init(sizeof rgb, rgb, 2, 1, GfImage::Rgb24), -1);
}

TEST(GfImagePixels, SetPixelAndPixelStayInside)
{
    auto image = blank(2, 2);
    image->setPixel(1, 1, 0x11223344);
    // Just past the right edge. Without a check on x this would land on the first pixel of the
    // next row, and x = -1 would land before the buffer.
    image->setPixel(2, 0, 0xFFFFFFFF);
    image->setPixel(-1, 0, 0xFFFFFFFF);
    EXPECT_EQ(image->pixel(1, 1), 0x11223344u);
    EXPECT_EQ(image->pixel(2, 0), 0u);
    EXPECT_FALSE(image->contains(0, 2));
    EXPECT_TRUE(image->contains(1, 1));
}

TEST(GfImagePixels, AMarkedFillResolvesToOpaqueBlackWithoutTheMark)
{
    auto image = blank(4, 3);
    // Bit 0 is set, so filling must also note that the image now holds marks.
    image->fill(0xFF000001);
    EXPECT_TRUE(image->getHasMarks());
    image->resolveMarkedPixels();
    EXPECT_FALSE(image->getHasMarks());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image->pixel(x, y), 0xFF000000u);
}

TEST(GfImagePixels, ResolvingFoldsTheAlphaIntoTheColourOfMarkedPixelsOnly)
{
    auto image = blank(2, 1);
    image->setPixel(0, 0, 0x80FF8043); // marked, alpha 128
    image->setPixel(1, 0, 0x80FF8042); // not marked
    image->resolveMarkedPixels();
    // The expected values match channel * 128 / 256, rounded down: 255 gives 127 (0x7F), 128 gives
    // 64 (0x40) and 67 gives 33, which becomes 32 (0x20) once the mark is cleared. Alpha ends as
    // 0xFF.
    EXPECT_EQ(image->pixel(0, 0), 0xFF7F4020u);
    EXPECT_EQ(image->pixel(1, 0), 0x80FF8042u);
}

TEST(GfImagePixels, GreyWeighsTheChannelsAndMakesMarkedPixelsOpaque)
{
    auto image = blank(2, 1);
    image->setPixel(0, 0, 0x80FF0000);
    image->setPixel(1, 0, 0x10000001);
    image->grey();
    // Red 255 weighs in as 86 (0x56) in all three channels, and alpha stays. The marked pixel
    // instead loses its mark and becomes opaque.
    EXPECT_EQ(image->pixel(0, 0), 0x80565656u);
    EXPECT_EQ(image->pixel(1, 0), 0xFF000000u);
}

TEST(GfImagePixels, ClearLsbBlueClearsEveryMark)
{
    auto image = blank(3, 2);
    image->fill(0x7F0102FF);
    image->clearLsbBlue();
    EXPECT_EQ(image->pixel(2, 1), 0x7F0102FEu);
}

TEST(GfImageAlpha, APendingStateIsScannedOnceThenKept)
{
    auto image = blank(2, 2);
    image->fill(0xFF102030);
    EXPECT_FALSE(image->hasAlpha());
    EXPECT_EQ(image->getAlphaState(), GfImage::c_opaque);
    // Writing a pixel does not reset the state. Code that changes alpha must set it back to
    // pending, or hasAlpha() goes on giving the old answer.
    image->setPixel(0, 0, 0x00102030);
    EXPECT_FALSE(image->hasAlpha()); // not scanned again
    image->setAlphaState(GfImage::c_alphaPending);
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_EQ(image->getAlphaState(), GfImage::c_hasAlpha);
}

TEST(GfImageResize, TheSameSizeKeepsThePixels)
{
    auto image = blank(2, 2);
    image->fill(0xFFABCDEF);
    image->resize(2, 2);
    EXPECT_EQ(image->pixel(1, 1), 0xFFABCDEFu);
    image->resize(5, 1);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getStride(), 20);
    EXPECT_EQ(image->getCacheSize(), sizeof(GfImage) + 20);
    // Zero size drops the pixels altogether.
    image->resize(0, 0);
    EXPECT_FALSE(image->hasPixels());
}

TEST(GfImageCopy, TakesPixelsMarksAndAlphaStateAndResizes)
{
    auto src = blank(3, 2);
    // The low bit of 0x40302011 is set, so the source carries marks that the copy has to report
    // too.
    src->fill(0x40302011);
    src->setAlphaState(GfImage::c_hasAlpha);
    auto dst = blank(1, 1);
    dst->copy(src.get());
    EXPECT_EQ(dst->getWidth(), 3);
    EXPECT_EQ(dst->getHeight(), 2);
    EXPECT_EQ(dst->pixel(2, 1), 0x40302011u);
    EXPECT_TRUE(dst->getHasMarks());
    EXPECT_EQ(dst->getAlphaState(), GfImage::c_hasAlpha);

    // Creating from an image takes the name along with the pixels.
    std::unique_ptr<GfImage> twin(GfImage::getFactory()->create(src.get()));
    EXPECT_EQ(twin->pixel(0, 0), 0x40302011u);
    EXPECT_STREQ(twin->getName(), "blank");
}

TEST(GfImageCopy, UnlikeStridesCopyRowByRowAndSaySo)
{
    LineCollector log;
    auto src = blank(2, 2);
    // A source whose rows are 16 bytes apart, as a blitter surface's may be.
    IImageMemPool* pool = GfImage::getFactory()->getMemPool();
    // Room for 4 x 2 pixels although the image is only 2 wide: each row has two words of padding.
    void* rows = pool->Alloc(4, 2, 4, nullptr);
    auto* words = static_cast<GfRgb*>(rows);
    // Each word holds its index, so the second row starts at word 4. Words 2 and 3 are padding;
    // copying both rows as one block would wrongly put them there.
    for (int i = 0; i < 8; ++i)
        words[i] = 0xFF000000u | GfRgb(i);
    src->attachPixels(16, 2, 2, 4, sizeof(GfImage) + 32, rows, GfImage::c_opaque);
    auto dst = blank(2, 2);
    dst->copy(src.get());
    EXPECT_EQ(dst->pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(dst->pixel(1, 0), 0xFF000001u);
    EXPECT_EQ(dst->pixel(0, 1), 0xFF000004u);
    EXPECT_EQ(dst->pixel(1, 1), 0xFF000005u);
    EXPECT_EQ(
        log.with(
               "GfImage::copy Line length mismatch, copying line by line. Height=[2], srcLineLen=[16], dstLineLen=[8]")
            .size(),
        1u);
}

// A ring of opaque pixels between radius 6 and 9 around the centre of a
// transparent 21 × 21 image.
std::unique_ptr<GfImage> ring()
{
    auto image = blank(21, 21);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            // Distance from the centre pixel (10, 10). Anything nearer than 6 stays transparent
            // and forms the hole.
            double d = std::hypot(x - 10, y - 10);
            if (d >= 6 && d <= 9)
                image->setPixel(x, y, 0xFF00FF00);
        }
    return image;
}

// The point is relative to the image; the test shifts it by the origin.
struct HitRow {
    const char* name;
    GfPoint point;
    bool hits;
};

class GfImageHitTest : public ::testing::TestWithParam<HitRow> { };

TEST_P(GfImageHitTest, ATouchHitsTheOutlineOfTheShape)
{
    auto image = ring();
    // Not zero, so a hit test that forgets to subtract the origin fails.
    const GfPoint origin { 100, 50 };
    GfPoint p { GetParam().point.x + origin.x, GetParam().point.y + origin.y };
    EXPECT_EQ(image->hitTest(p, origin), GetParam().hits);
}

// The hole belongs to the shape: (10, 13) is 3 from the centre and transparent, yet hit. The
// corner (0, 0), about 14 away, lies inside the image but outside the outline.
INSTANTIATE_TEST_SUITE_P(Ring, GfImageHitTest,
    ::testing::Values(HitRow { "InsideTheHole", { 12, 10 }, true }, HitRow { "AtTheCentre", { 10, 10 }, true },
        HitRow { "OnTheRing", { 10, 3 }, true }, HitRow { "OutsideTheRingInACorner", { 0, 0 }, false },
        HitRow { "OutsideTheImage", { 40, 40 }, false }, HitRow { "BelowTheHoleCentre", { 10, 13 }, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GfImageHitTestEmpty, AnImageWithoutPixelsIsNeverHit)
{
    auto image = blank(0, 0);
    EXPECT_FALSE(image->hitTest({ 0, 0 }, { 0, 0 }));
}

TEST(GfImageHitTestMarks, AMarkedTransparentPixelCounts)
{
    auto image = blank(3, 3);
    // Alpha is 0 and only the mark is set. The touch at (1, 1) is on the pixel below, so a near
    // miss counts as well.
    image->setPixel(1, 0, 0x00000001);
    EXPECT_TRUE(image->hitTest({ 1, 1 }, { 0, 0 }));
}

} // namespace
