// Results known exactly: the direction of the turns, the frame buffer's
// mapping of a logical rectangle onto the rotated device, blits within one
// surface, and rectangles far beyond any surface.
#include "C2dFixture.h"
#include "C2dReference.h"

#include <gtest/gtest.h>

#include <climits>

namespace c2dtest {
namespace {

    constexpr uint32_t c_argb = C2D_COLOR_ARGB8888;

    // Gives pixel i the value i + 1 under an opaque alpha, so a pixel that lands in the wrong
    // place shows where it came from: in a 3 by 2 picture the pixel at (1, 1) has i = 4 and holds
    // 0xFF000005. The low byte alone tells pixels apart up to 255 of them; beyond that the whole
    // word has to be compared.
    Picture numbered(int width, int height)
    {
        Picture p { c_argb, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height) };
        for (int i = 0; i < width * height; ++i)
            p.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
        return p;
    }

    struct TurnCase {
        const char* name;
        uint32_t rotation;
        int width, height;
        std::vector<uint32_t> expected; // low bytes of the numbered source, row by row
    };

    // GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
    // TurnCase. Without it a failing case is printed as raw bytes.
    void PrintTo(const TurnCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class C2dTurn : public ::testing::TestWithParam<TurnCase> { };

    // Source rows {1 2 3} over {4 5 6}.
    TEST_P(C2dTurn, PlacesTheSourceCorners)
    {
        const TurnCase& c = GetParam();
        C2dFixture f;
        C2D_SURFACE s = f.surface(numbered(3, 2));
        // The destination has the size of the turned picture, 2 by 3 for the quarter turns, so the
        // blit turns without scaling. It starts as zeros, a value no numbered pixel has, so a
        // pixel left undrawn shows up.
        C2D_SURFACE d = f.surface(Picture { c_argb, c.width, c.height, std::vector<uint32_t>(c.width * c.height) });
        f.apply(DrawState { .rotation = c.rotation }, s, d, nullptr);
        ASSERT_EQ(c2dDrawBlit(f.context()), C2D_STATUS_OK);
        std::vector<uint32_t> got;
        for (uint32_t v : f.read(d, c_argb).pixels)
            got.push_back(v & 0xFF);
        EXPECT_EQ(got, c.expected);
    }

    // At 90 the right column {3 6} of the source becomes the top row, followed by {2 5} and {1 4}.
    // At 270 the left column, read from the bottom up, comes first as {4 1}. The names become part
    // of the test names, so they must be unique and free of spaces.
    INSTANTIATE_TEST_SUITE_P(Turns, C2dTurn,
        ::testing::Values(TurnCase { "None", 0, 3, 2, { 1, 2, 3, 4, 5, 6 } },
            TurnCase { "QuarterCounterClockwise", 90, 2, 3, { 3, 6, 2, 5, 1, 4 } },
            TurnCase { "Half", 180, 3, 2, { 6, 5, 4, 3, 2, 1 } },
            TurnCase { "ThreeQuarters", 270, 2, 3, { 4, 1, 5, 2, 6, 3 } }),
        [](const ::testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

    // The frame buffer turns its logical screen onto the device: with 90 degrees
    // the logical rectangle {left 0, top 0, right 9, bottom 19} of a device of
    // height H lands at {0, H - 10, 20, 10}, logical (x, y) at device (y, H-1-x).
    TEST(C2dFrameBufferMapping, Quarter)
    {
        constexpr int W = 24, H = 12;
        C2dFixture f;
        const Picture logical = numbered(H, W);
        C2D_SURFACE s = f.surface(logical);
        C2D_SURFACE d = f.surface(Picture { c_argb, W, H, std::vector<uint32_t>(W * H) });
        // The logical edges are inclusive, so right 9 and bottom 19 give a width of 10 and a
        // height of 20. The destination swaps the two to 20 by 10, which keeps the scale at one;
        // unswapped sizes would stretch the picture.
        f.apply(
            DrawState { .srcRect = C2dRect { 0, 0, 10, 20 }, .dstRect = C2dRect { 0, H - 10, 20, 10 }, .rotation = 90 },
            s, d, nullptr);
        ASSERT_EQ(c2dDrawBlit(f.context()), C2D_STATUS_OK);
        const Picture device = f.read(d, c_argb);
        // The corners show the mapping: logical (0, 0) is expected at device (0, 11) and logical
        // (9, 19) at device (19, 2), the bottom left and top right of the destination rectangle.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(device.at(y, H - 1 - x), logical.at(x, y)) << x << "," << y;
    }

    TEST(C2dFrameBufferMapping, ThreeQuartersAndHalf)
    {
        constexpr int W = 24, H = 12;
        C2dFixture f;
        const Picture tall = numbered(H, W);
        const Picture wide = numbered(W, H);
        C2D_SURFACE t = f.surface(tall), w = f.surface(wide);
        C2D_SURFACE d = f.surface(Picture { c_argb, W, H, std::vector<uint32_t>(W * H) });
        // 270: logical {1, 2, 5, 9} (w 5, h 8) lands at {W - 10, 1, 8, 5}; (x, y) at (W-1-y, x).
        f.apply(
            DrawState { .srcRect = C2dRect { 1, 2, 5, 8 }, .dstRect = C2dRect { W - 10, 1, 8, 5 }, .rotation = 270 }, t,
            d, nullptr);
        ASSERT_EQ(c2dDrawBlit(f.context()), C2D_STATUS_OK);
        Picture device = f.read(d, c_argb);
        // Logical (1, 2) is expected at device (21, 1) and logical (5, 9) at (14, 5), where 14 is
        // the W - 10 of the destination rectangle.
        for (int y = 2; y < 10; ++y)
            for (int x = 1; x < 6; ++x)
                ASSERT_EQ(device.at(W - 1 - y, x), tall.at(x, y)) << x << "," << y;
        // 180: logical {3, 1, 7, 4} lands at {W - 8, H - 5, 5, 4}; (x, y) at (W-1-x, H-1-y).
        f.apply(
            DrawState { .srcRect = C2dRect { 3, 1, 5, 4 }, .dstRect = C2dRect { W - 8, H - 5, 5, 4 }, .rotation = 180 },
            w, d, nullptr);
        ASSERT_EQ(c2dDrawBlit(f.context()), C2D_STATUS_OK);
        // The picture read earlier is a copy from before the second blit, so the surface has to be
        // read again.
        device = f.read(d, c_argb);
        for (int y = 1; y < 5; ++y)
            for (int x = 3; x < 8; ++x)
                ASSERT_EQ(device.at(W - 1 - x, H - 1 - y), wide.at(x, y)) << x << "," << y;
    }

    // dx and dy move the destination away from the source rectangle at (8, 8). They must stay
    // below its size of 21 by 13 to keep the two overlapping, and small enough for the moved
    // rectangle to fit the 40 by 30 surface.
    struct ShiftCase {
        const char* name;
        int dx, dy;
        uint32_t blend;
        uint32_t globalAlpha;
    };

    void PrintTo(const ShiftCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class C2dWithinSurface : public ::testing::TestWithParam<ShiftCase> { };

    // Overlapping rectangles of one surface: the result is that of reading the
    // whole source before writing.
    TEST_P(C2dWithinSurface, OverlappingBlitReadsTheOldPixels)
    {
        const ShiftCase& c = GetParam();
        C2dFixture f;
        const Picture before = pattern(c_argb, 40, 30, 7);
        C2D_SURFACE s = f.surface(before);
        const DrawState state { .srcRect = C2dRect { 8, 8, 21, 13 },
            .dstRect = C2dRect { 8 + c.dx, 8 + c.dy, 21, 13 },
            .blend = c.blend,
            .globalAlpha = c.globalAlpha };
        f.apply(state, s, s, nullptr);
        ASSERT_EQ(c2dDrawBlit(f.context()), C2D_STATUS_OK);
        // A plain copy must match bit for bit. Once a blend or a global alpha brings in
        // arithmetic, one step of rounding is allowed per channel.
        const int tolerance = c.blend == C2D_ALPHA_BLEND_NONE && c.globalAlpha == 255 ? 0 : 1;
        EXPECT_LE(largestDifference(referenceBlit(before, before, state), f.read(s, c_argb)), tolerance);
    }

    // The shifts go both ways on each axis because no single copying order serves them all. Going
    // from the top down, CopyDown would overwrite row 11 with row 8 before row 11 had been read;
    // going from the bottom up, CopyUp would fail in the same way.
    INSTANTIATE_TEST_SUITE_P(Shifts, C2dWithinSurface,
        ::testing::Values(ShiftCase { "CopyDown", 0, 3, C2D_ALPHA_BLEND_NONE, 255 },
            ShiftCase { "CopyUp", 0, -5, C2D_ALPHA_BLEND_NONE, 255 },
            ShiftCase { "CopyRight", 6, 0, C2D_ALPHA_BLEND_NONE, 255 },
            ShiftCase { "CopyLeftUp", -3, -2, C2D_ALPHA_BLEND_NONE, 255 },
            ShiftCase { "OverRight", 5, 0, C2D_ALPHA_BLEND_SRCOVER, 255 },
            ShiftCase { "OverDownLeft", -2, 4, C2D_ALPHA_BLEND_SRCOVER, 255 },
            ShiftCase { "FadeDownRight", 3, 3, C2D_ALPHA_BLEND_NONE, 140 }),
        [](const ::testing::TestParamInfo<ShiftCase>& info) { return info.param.name; });

    // The source covers columns 0 to 19 and rows 0 to 9, the destination columns 5 to 14 and rows
    // 5 to 24, so they share rows 5 to 9. The refusal has to come before the first write, which
    // the comparison with the old pixels checks. Moving the destination to column 25 ends the
    // overlap.
    TEST(C2dWithinSurfaceTurned, OverlapIsRefusedAndLeavesTheSurface)
    {
        C2dFixture f;
        const Picture before = pattern(c_argb, 40, 30, 7);
        C2D_SURFACE s = f.surface(before);
        f.apply(DrawState { .srcRect = C2dRect { 0, 0, 20, 10 }, .dstRect = C2dRect { 5, 5, 10, 20 }, .rotation = 90 },
            s, s, nullptr);
        EXPECT_EQ(c2dDrawBlit(f.context()), C2D_STATUS_NOT_SUPPORTED);
        EXPECT_EQ(f.read(s, c_argb).pixels, before.pixels);
        // Apart from each other the same turn is drawn.
        const DrawState apart {
            .srcRect = C2dRect { 0, 0, 20, 10 }, .dstRect = C2dRect { 25, 5, 10, 20 }, .rotation = 90
        };
        f.apply(apart, s, s, nullptr);
        EXPECT_EQ(c2dDrawBlit(f.context()), C2D_STATUS_OK);
        EXPECT_EQ(f.read(s, c_argb).pixels, referenceBlit(before, before, apart).pixels);
    }

    // Rectangles at the ends of the 32-bit range are limited to the surface
    // without overflow (the test build traps overflow).
    TEST(C2dFarRectangles, AreLimitedToTheSurface)
    {
        C2dFixture f;
        const Picture src = pattern(c_argb, 5, 5, 1);
        const Picture dst = pattern(c_argb, 30, 20, 2);
        C2D_SURFACE s = f.surface(src), d = f.surface(dst);
        // The source columns end before INT32_MIN + INT32_MAX = -1, so none exists on the surface,
        // and the clip ends there too. The expected result is therefore the untouched destination.
        // referenceBlit is no help here, since it holds one entry for each pixel of the source
        // rectangle.
        const DrawState farBlit { .srcRect = C2dRect { INT32_MIN, INT32_MIN + 3, INT32_MAX, INT32_MAX },
            .dstRect = C2dRect { -INT32_MAX / 2, -7, INT32_MAX, 40 },
            .clip = C2dRect { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX } };
        f.apply(farBlit, s, d, nullptr);
        EXPECT_EQ(c2dDrawBlit(f.context()), C2D_STATUS_OK);
        EXPECT_EQ(f.read(d, c_argb).pixels, dst.pixels) << "the source rectangle lies almost all off its surface";

        // The middle of this rectangle lies next to the surface's origin, so the whole surface
        // samples the middle of the 5 by 5 source: at x = 0 the position is (2^30 + 0.5) * 5 /
        // (2^31 - 1), about 2.5, the centre of column 2. The reference can cope with this size
        // because it walks the surface and not the rectangle.
        const DrawState hugeScale { .dstRect = C2dRect { INT32_MIN / 2, INT32_MIN / 2, INT32_MAX, INT32_MAX },
            .bilinear = true };
        f.apply(hugeScale, s, d, nullptr);
        EXPECT_EQ(c2dDrawBlit(f.context()), C2D_STATUS_OK);
        const Picture scaled = f.read(d, c_argb);
        EXPECT_LE(largestDifference(referenceBlit(src, dst, hugeScale), scaled), 2);

        // The last column covered is -2, as the exclusive end is -1. The comparison is with the
        // scaled picture because the blit before has already changed the surface.
        f.apply(DrawState { .dstRect = C2dRect { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX } }, nullptr, d, nullptr);
        ASSERT_EQ(c2dSetFgColor(f.context(), 0xFF123456u), C2D_STATUS_OK);
        EXPECT_EQ(c2dDrawRect(f.context(), C2D_PARAM_FILL_BIT), C2D_STATUS_OK);
        EXPECT_EQ(f.read(d, c_argb).pixels, scaled.pixels) << "the rectangle ends just before the surface";
    }

} // namespace
} // namespace c2dtest
