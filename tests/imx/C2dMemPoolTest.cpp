/*
 * Checks which requests the blitter memory pool turns into surfaces. A request must reach 16384
 * bytes, and what passes that rule can still be refused by the blitter interface, whose allocation
 * counters and log lines show how far a request came.
 */
#include "imx/C2dMemPool.h"

#include "imx/C2dInterface.h"
#include "support/LineCollector.h"

#include <gtest/gtest.h>

namespace {

TEST(C2dMemPool, SixteenKilobytesGetASurface)
{
    C2dMemPool pool;
    C2dSurfaceDef def {};
    const uint32_t surfaces = C2dInterface::getInstance()->getSurfacesAllocated();
    void* surface = pool.Alloc(64, 64, 4, &def);
    // 64 x 64 x 4 = 16384 bytes is exactly the minimum, so the limit itself is accepted.
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(def.format, static_cast<uint32_t>(C2D_COLOR_ARGB8888));
    EXPECT_EQ(def.width, 64u);
    EXPECT_EQ(C2dInterface::getInstance()->getSurfacesAllocated(), surfaces + 1);
    pool.Free(surface);
    EXPECT_EQ(C2dInterface::getInstance()->getSurfacesAllocated(), surfaces);
}

TEST(C2dMemPool, SmallerImagesStayOutOfBlitterMemory)
{
    LineCollector lines;
    C2dMemPool pool;
    // One column less gives 63 x 64 x 4 = 16128 bytes, which is refused with a null result and a
    // log line.
    EXPECT_EQ(pool.Alloc(63, 64, 4, nullptr), nullptr);
    EXPECT_FALSE(lines
                     .with("Image too small to use c2d memory (height:64, width:63, pixelSize:4, bytes "
                           "requested:16128, minimum request:16384 )")
                     .empty());
}

TEST(C2dMemPool, TwoBytesAPixelGiveRgb565)
{
    C2dMemPool pool;
    C2dSurfaceDef def {};
    // At two bytes a pixel the image needs twice the area to reach the minimum: 128 x 64 x 2 =
    // 16384.
    void* surface = pool.Alloc(128, 64, 2, &def);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(def.format, static_cast<uint32_t>(C2D_COLOR_RGB565));
    EXPECT_EQ(def.width, 128u);
    EXPECT_EQ(def.height, 64u);
    pool.Free(surface);
}

TEST(C2dMemPool, ByteCountFormsAreOneRowImages)
{
    LineCollector lines;
    C2dMemPool pool;
    EXPECT_EQ(pool.Alloc(16383), nullptr);
    EXPECT_FALSE(lines.with("(height:1, width:16383, pixelSize:1, bytes requested:16383").empty());
    // 16384 bytes: one row of 16384 pixels, wider than any blitter surface.
    EXPECT_EQ(pool.Alloc(4096, 4, 1), nullptr);
    // This line comes from the interface, which shows that the request passed the pool's minimum
    // and failed on its width.
    EXPECT_FALSE(lines.with("C2dInterface::createSurface error Invalid Parameter").empty());
}

TEST(C2dMemPool, NullHandlesAreHarmless)
{
    C2dMemPool pool;
    const uint32_t total = C2dInterface::getInstance()->getTotalAllocations();
    pool.Free(nullptr);
    void* surface = pool.Realloc(nullptr, 64, 64, 4, nullptr);
    ASSERT_NE(surface, nullptr);
    // One allocation in total: freeing null did nothing, and reallocating null acted as a plain
    // allocation.
    EXPECT_EQ(C2dInterface::getInstance()->getTotalAllocations(), total + 1);
    pool.Free(surface);
}

} // namespace
