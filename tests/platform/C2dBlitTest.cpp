// Blits of every kind against the reference model.
#include "C2dFixture.h"
#include "C2dReference.h"

#include <gtest/gtest.h>

namespace c2dtest {
namespace {

    constexpr uint32_t c_argb = C2D_COLOR_ARGB8888;
    constexpr uint32_t c_rgb565 = C2D_COLOR_RGB565;
    constexpr uint32_t c_a8 = C2D_COLOR_A8;
    constexpr uint32_t c_none = C2D_ALPHA_BLEND_NONE;
    constexpr uint32_t c_over = C2D_ALPHA_BLEND_SRCOVER;

    // One blit and how closely it must match. The defaults describe a plain unscaled copy, so a
    // case names only what differs. Designated initializers have to follow the order of
    // declaration, so moving a field here breaks the cases that set it together with its
    // neighbours.
    struct BlitCase {
        const char* name;
        uint32_t srcFormat = c_argb;
        int srcWidth = 13;
        int srcHeight = 9;
        uint32_t dstFormat = c_argb;
        // The default destination is 4 columns wider and 6 rows higher than the source. An
        // unscaled copy leaves that border alone, and since whole surfaces are compared, a stray
        // write there is noticed.
        int dstWidth = 17;
        int dstHeight = 15;
        // Rectangles are x, y, width, height, and may reach outside the surface. With { -3, 4, 13,
        // 9 } on a 13 x 9 source, only columns 0 to 9 and rows 4 to 8 exist; drawn at 2, 2 they
        // land in columns 5 to 14 and rows 2 to 6, and the rest of the destination stays.
        std::optional<C2dRect> srcRect = {};
        // Example: { -5, 10, 13, 9 } on the 17 x 15 destination leaves columns 0 to 7 and rows 10
        // to 14, filled from source columns 5 to 12 and rows 0 to 4.
        std::optional<C2dRect> dstRect = {};
        // Limits what is drawn without moving or scaling it. The clip { 4, 2, 5, 20 } on a
        // rectangle { 1, 1, 13, 9 } leaves columns 4 to 8 and rows 2 to 9.
        std::optional<C2dRect> clip = {};
        // Degrees, added to dstRotate. At 90 and 270 the sides swap, so an unscaled 13 x 9 source
        // needs a 9 x 13 destination rectangle; other sizes scale as well.
        uint32_t srcRotate = 0;
        uint32_t dstRotate = 0;
        uint32_t blend = c_none;
        uint32_t globalAlpha = 255;
        bool bilinear = false;
        std::optional<uint32_t> srcKey = {};
        std::optional<uint32_t> dstKey = {};
        // A width of 0 means that the case has no mask.
        int maskWidth = 0;
        int maskHeight = 0;
        C2dPoint maskOffset = { 0, 0 };
        // Largest difference allowed by largestDifference(); 0 asks for identical pixels. Cases
        // that blend mostly allow 1 for rounding, filtered ones 2, and the one that does both 3.
        // The filtered case with a source key stays at 0, because it is expected to take the
        // nearest pixel instead.
        int tolerance = 0;
        bool onDevice = false; // both surfaces on the display's memory
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // BlitCase. Without it, a failure would print the bytes of the struct instead of the name.
    void PrintTo(const BlitCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class C2dBlit : public ::testing::TestWithParam<BlitCase> { };

    // Draws the case through C2D and through the reference model from the same pictures and the
    // same state, then compares every pixel of the destination.
    TEST_P(C2dBlit, MatchesReference)
    {
        const BlitCase& c = GetParam();
        C2dFixture f;
        const Picture src = pattern(c.srcFormat, c.srcWidth, c.srcHeight, 1, c.srcKey);
        const Picture dst = pattern(c.dstFormat, c.dstWidth, c.dstHeight, 2, c.dstKey);
        // Declared outside the if below because state.mask points to it and referenceBlit() reads
        // it much later.
        Picture mask;
        // The model knows a single rotation while C2D takes one for each side, so the two are
        // added here: 180 and 90 give 270. The mask pointer stays null unless the case has a mask.
        DrawState state { c.srcRect, c.dstRect, c.clip, (c.srcRotate + c.dstRotate) % 360, c.blend, c.globalAlpha,
            c.bilinear, c.srcKey, c.dstKey, nullptr, c.maskOffset };
        C2D_SURFACE maskSurface = nullptr;
        if (c.maskWidth > 0) {
            mask = pattern(c_a8, c.maskWidth, c.maskHeight, 3);
            state.mask = &mask;
            maskSurface = f.surface(mask);
        }
        C2D_SURFACE s = f.surface(src, c.onDevice), d = f.surface(dst, c.onDevice);
        // Both rotations are passed on separately, so that the driver has to add them up itself. A
        // null maskSurface means drawing without a mask.
        f.apply(state, s, d, maskSurface, c.srcRotate, c.dstRotate);
        // These are assertions because comparing pixels says nothing once a draw has failed.
        ASSERT_EQ(c2dDrawBlit(f.context()), C2D_STATUS_OK);
        ASSERT_EQ(c2dFlush(f.context()), C2D_STATUS_OK);
        ASSERT_EQ(c2dFinish(f.context()), C2D_STATUS_OK);

        // src and dst still hold the pixels from before the blit, since surface() wrote copies of
        // them.
        const Picture expected = referenceBlit(src, dst, state);
        const Picture actual = f.read(d, c.dstFormat);
        EXPECT_LE(largestDifference(expected, actual), c.tolerance);
        // Guards the case itself: if the expected picture equalled the untouched destination, a
        // blit that did nothing would pass.
        EXPECT_NE(expected.pixels, dst.pixels) << "the case draws nothing";
    }

    // Copies come first, then scaling, rotation, blending, colour keys and masks, followed by
    // combinations with clipping and 565. The large copies are sized to exceed a megabyte (1048576
    // bytes): 720 x 400 x 4 is 1152000, 700 x 400 x 4 is 1120000 and 1000 x 600 x 2 is 1200000.
    // Shrinking them would move them off the path they are meant to reach.
    const BlitCase c_cases[] = {
        { .name = "CopyWholeSurfaceToCorner" },
        { .name = "CopyPartToPlace", .srcRect = C2dRect { 2, 1, 8, 6 }, .dstRect = C2dRect { 5, 4, 8, 6 } },
        { .name = "CopyWideRows", .srcWidth = 150, .srcHeight = 7, .dstWidth = 160, .dstHeight = 9 },
        // Copies of a megabyte and more within the display's memory take the
        // streaming path: one block where the rows of both follow each
        // other, row by row elsewhere.
        { .name = "CopyLargeWholeSurface",
            .srcWidth = 720,
            .srcHeight = 400,
            .dstWidth = 720,
            .dstHeight = 400,
            .onDevice = true },
        { .name = "CopyLargeRowsIntoWider",
            .srcWidth = 700,
            .srcHeight = 400,
            .dstWidth = 761,
            .dstHeight = 410,
            .dstRect = C2dRect { 7, 3, 700, 400 },
            .onDevice = true },
        { .name = "CopyLarge565ToOddPlace",
            .srcFormat = c_rgb565,
            .srcWidth = 1000,
            .srcHeight = 600,
            .dstFormat = c_rgb565,
            .dstWidth = 1003,
            .dstHeight = 601,
            .dstRect = C2dRect { 3, 1, 1000, 600 },
            .onDevice = true },
        { .name = "CopyClippedByClipRectangle", .dstRect = C2dRect { 1, 1, 13, 9 }, .clip = C2dRect { 4, 2, 5, 20 } },
        { .name = "CopyPartlyOffDestination", .dstRect = C2dRect { -5, 10, 13, 9 } },
        { .name = "CopyPartlyOffSourceLeavesRest",
            .srcRect = C2dRect { -3, 4, 13, 9 },
            .dstRect = C2dRect { 2, 2, 13, 9 } },
        { .name = "Copy8888To565", .dstFormat = c_rgb565 },
        { .name = "Copy565To8888", .srcFormat = c_rgb565 },
        { .name = "Copy565To565", .srcFormat = c_rgb565, .dstFormat = c_rgb565, .srcRect = C2dRect { 1, 1, 9, 7 } },
        { .name = "CopyA8To8888", .srcFormat = c_a8 },
        { .name = "Copy8888ToA8TakesAlpha", .dstFormat = c_a8 },
        { .name = "ScaleUpNearest", .srcWidth = 5, .srcHeight = 4, .dstRect = C2dRect { 0, 0, 17, 13 } },
        { .name = "ScaleDownNearest", .srcWidth = 41, .srcHeight = 29, .dstRect = C2dRect { 1, 2, 12, 7 } },
        { .name = "ScaleOneAxisOnly", .dstRect = C2dRect { 0, 3, 13, 11 } },
        { .name = "ScaleWithClip",
            .srcWidth = 7,
            .srcHeight = 5,
            .dstRect = C2dRect { -4, -3, 30, 20 },
            .clip = C2dRect { 3, 2, 9, 8 } },
        { .name = "ScaleUpBilinear",
            .srcWidth = 5,
            .srcHeight = 4,
            .dstRect = C2dRect { 0, 0, 17, 13 },
            .bilinear = true,
            .tolerance = 2 },
        { .name = "ScaleDownBilinear",
            .srcWidth = 41,
            .srcHeight = 29,
            .dstRect = C2dRect { 1, 2, 15, 11 },
            .bilinear = true,
            .tolerance = 2 },
        { .name = "ScaleBilinearFrom565",
            .srcFormat = c_rgb565,
            .srcWidth = 6,
            .srcHeight = 5,
            .dstRect = C2dRect { 0, 0, 16, 14 },
            .bilinear = true,
            .tolerance = 2 },
        { .name = "ScaleBilinearFromMask",
            .srcFormat = c_a8,
            .srcWidth = 6,
            .srcHeight = 5,
            .dstRect = C2dRect { 0, 0, 16, 14 },
            .bilinear = true,
            .tolerance = 2 },
        { .name = "ScaleBilinearOneColumn",
            .srcWidth = 1,
            .srcHeight = 5,
            .dstRect = C2dRect { 2, 0, 9, 14 },
            .bilinear = true,
            .tolerance = 2 },
        { .name = "ScaleBilinearSourceOffSurface",
            .srcRect = C2dRect { -4, -2, 10, 8 },
            .dstRect = C2dRect { 0, 0, 17, 15 },
            .bilinear = true,
            .tolerance = 2 },
        { .name = "Rotate90", .dstRect = C2dRect { 2, 1, 9, 13 }, .dstRotate = 90 },
        { .name = "Rotate180", .dstRect = C2dRect { 2, 1, 13, 9 }, .dstRotate = 180 },
        { .name = "Rotate270", .dstRect = C2dRect { 2, 1, 9, 13 }, .dstRotate = 270 },
        { .name = "Rotate90LargeTiles",
            .srcWidth = 150,
            .srcHeight = 90,
            .dstWidth = 100,
            .dstHeight = 160,
            .dstRect = C2dRect { 3, 2, 90, 150 },
            .dstRotate = 90 },
        { .name = "Rotate270LargeTiles565",
            .srcFormat = c_rgb565,
            .srcWidth = 150,
            .srcHeight = 90,
            .dstFormat = c_rgb565,
            .dstWidth = 100,
            .dstHeight = 160,
            .dstRect = C2dRect { 3, 2, 90, 150 },
            .dstRotate = 270 },
        { .name = "RotationsAddUp", .dstRect = C2dRect { 2, 1, 9, 13 }, .srcRotate = 180, .dstRotate = 90 },
        { .name = "Rotate90Scaled", .dstRect = C2dRect { 0, 0, 15, 11 }, .dstRotate = 90 },
        { .name = "Rotate270Bilinear",
            .srcWidth = 6,
            .srcHeight = 5,
            .dstRect = C2dRect { 1, 1, 12, 14 },
            .dstRotate = 270,
            .bilinear = true,
            .tolerance = 2 },
        { .name = "Rotate180Bilinear",
            .srcWidth = 6,
            .srcHeight = 5,
            .dstRect = C2dRect { 1, 1, 15, 12 },
            .dstRotate = 180,
            .bilinear = true,
            .tolerance = 2 },
        { .name = "Rotate90ClippedPartlyOffSource",
            .srcRect = C2dRect { 4, -2, 13, 9 },
            .dstRect = C2dRect { 1, 0, 9, 13 },
            .clip = C2dRect { 0, 0, 8, 10 },
            .dstRotate = 90 },
        { .name = "Rotate180Into565",
            .dstFormat = c_rgb565,
            .dstRect = C2dRect { 2, 1, 13, 9 },
            .dstRotate = 180,
            .tolerance = 1 },
        { .name = "NoneWithGlobalAlpha", .globalAlpha = 100, .tolerance = 1 },
        { .name = "SourceOver", .blend = c_over, .tolerance = 1 },
        { .name = "SourceOverWide",
            .srcWidth = 70,
            .srcHeight = 6,
            .dstWidth = 75,
            .dstHeight = 8,
            .blend = c_over,
            .tolerance = 1 },
        { .name = "SourceOverGlobalAlpha", .blend = c_over, .globalAlpha = 77, .tolerance = 1 },
        { .name = "SourceOverFromOpaque565", .srcFormat = c_rgb565, .blend = c_over, .tolerance = 1 },
        { .name = "SourceOverFrom565GlobalAlpha",
            .srcFormat = c_rgb565,
            .blend = c_over,
            .globalAlpha = 128,
            .tolerance = 1 },
        { .name = "SourceOverInto565", .dstFormat = c_rgb565, .blend = c_over, .tolerance = 1 },
        { .name = "SourceOverIntoA8", .dstFormat = c_a8, .blend = c_over, .tolerance = 1 },
        { .name = "SourceOverScaledRotatedClipped",
            .dstRect = C2dRect { -2, 1, 14, 19 },
            .clip = C2dRect { 1, 1, 12, 12 },
            .dstRotate = 270,
            .blend = c_over,
            .globalAlpha = 200,
            .tolerance = 1 },
        { .name = "SourceOverBilinear",
            .srcWidth = 7,
            .srcHeight = 6,
            .dstRect = C2dRect { 0, 0, 17, 15 },
            .blend = c_over,
            .bilinear = true,
            .tolerance = 3 },
        { .name = "SourceKey", .srcKey = 0x00336699u },
        { .name = "SourceKeyOver", .blend = c_over, .srcKey = 0x00336699u, .tolerance = 1 },
        { .name = "SourceKeyIgnoresAlpha565", .srcFormat = c_rgb565, .srcKey = 0xFF336699u },
        { .name = "SourceKeyTakesNearestWhenFiltering",
            .srcWidth = 6,
            .srcHeight = 5,
            .dstRect = C2dRect { 0, 0, 15, 14 },
            .bilinear = true,
            .srcKey = 0x00336699u },
        { .name = "DestinationKey", .dstKey = 0x00102030u },
        { .name = "DestinationKey565", .dstFormat = c_rgb565, .dstKey = 0x00102030u },
        { .name = "BothKeys", .srcKey = 0x00336699u, .dstKey = 0x00102030u },
        { .name = "Mask", .maskWidth = 13, .maskHeight = 9, .tolerance = 1 },
        { .name = "MaskWithOffset",
            .dstRect = C2dRect { 2, 3, 13, 9 },
            .maskWidth = 20,
            .maskHeight = 20,
            .maskOffset = { 5, 4 },
            .tolerance = 1 },
        { .name = "MaskSmallerThanRectangle",
            .blend = c_over,
            .maskWidth = 6,
            .maskHeight = 5,
            .maskOffset = { -2, 1 },
            .tolerance = 1 },
        { .name = "MaskScaledSourceInto565",
            .srcWidth = 5,
            .srcHeight = 5,
            .dstFormat = c_rgb565,
            .dstRect = C2dRect { 1, 1, 14, 12 },
            .blend = c_over,
            .maskWidth = 14,
            .maskHeight = 12,
            .tolerance = 1 },
    };

    // The case name becomes part of the test name, so it must be unique here and consist of
    // letters, digits and underscores only.
    INSTANTIATE_TEST_SUITE_P(Cases, C2dBlit, ::testing::ValuesIn(c_cases),
        [](const ::testing::TestParamInfo<BlitCase>& info) { return info.param.name; });

} // namespace
} // namespace c2dtest
