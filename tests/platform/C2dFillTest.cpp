// Rectangle fills against the reference model, and fills whose result is
// known exactly.
#include "C2dFixture.h"
#include "C2dReference.h"

#include <gtest/gtest.h>

namespace c2dtest {
namespace {

    constexpr uint32_t c_argb = C2D_COLOR_ARGB8888;
    constexpr uint32_t c_rgb565 = C2D_COLOR_RGB565;
    constexpr uint32_t c_a8 = C2D_COLOR_A8;
    constexpr uint32_t c_over = C2D_ALPHA_BLEND_SRCOVER;
    // What the program's blitter interface passes.
    constexpr uint32_t c_fillBlend = C2D_PARAM_FILL_BIT | C2D_PARAM_BLEND_BIT;

    struct FillCase {
        const char* name;
        uint32_t format = c_argb;
        // Premultiplied ARGB: alpha is 0x80, and red, green and blue are each no larger than that.
        uint32_t color = 0x80402010u;
        // These bits decide which parts of the state count. Without the blend bit, blend mode and
        // global alpha are ignored and the colour is stored; without the clip bit, so is the clip
        // rectangle.
        uint32_t params = c_fillBlend;
        // std::nullopt passes a null rectangle, which fills the whole surface. A rectangle may
        // also stick out: { -4, -2, 20, 8 } fills columns 0 to 15 and rows 0 to 5.
        std::optional<C2dRect> rect = C2dRect { 2, 3, 11, 7 };
        std::optional<C2dRect> clip = {};
        uint32_t blend = C2D_ALPHA_BLEND_NONE;
        uint32_t globalAlpha = 255;
        std::optional<uint32_t> dstKey = {};
        int maskWidth = 0;
        int maskHeight = 0;
        C2dPoint maskOffset = { 0, 0 };
        int tolerance = 0;
    };

    void PrintTo(const FillCase& c, std::ostream* os)
    {
        *os << c.name;
    }

    class C2dFill : public ::testing::TestWithParam<FillCase> { };

    TEST_P(C2dFill, MatchesReference)
    {
        const FillCase& c = GetParam();
        C2dFixture f;
        const Picture dst = pattern(c.format, 37, 15, 4, c.dstKey);
        Picture mask;
        // A fill has no source, so the source rectangle, rotation, filter and source key stay
        // empty.
        DrawState state { {}, c.rect, c.clip, 0, c.blend, c.globalAlpha, false, {}, c.dstKey, nullptr, c.maskOffset };
        C2D_SURFACE maskSurface = nullptr;
        if (c.maskWidth > 0) {
            mask = pattern(c_a8, c.maskWidth, c.maskHeight, 5);
            state.mask = &mask;
            maskSurface = f.surface(mask);
        }
        C2D_SURFACE d = f.surface(dst);
        f.apply(state, nullptr, d, maskSurface);
        // The colour is not part of DrawState, so apply() does not set it; it has to be in the
        // context before the draw.
        ASSERT_EQ(c2dSetFgColor(f.context(), c.color), C2D_STATUS_OK);
        ASSERT_EQ(c2dDrawRect(f.context(), c.params), C2D_STATUS_OK);

        const Picture expected = referenceFill(dst, c.color, c.params, state);
        // There is no flush or finish before this, so read() relies on c2dSurfLock() to hand over
        // the finished pixels.
        EXPECT_LE(largestDifference(expected, f.read(d, c.format)), c.tolerance);
        EXPECT_NE(expected.pixels, dst.pixels) << "the case draws nothing";
    }

    // Example for the clip bit: the default rectangle covers columns 2 to 12 and rows 3 to 9, the
    // clip { 5, 5, 4, 9 } columns 5 to 8 and rows 5 to 13, so 4 x 5 pixels are filled.
    const FillCase c_cases[] = {
        { .name = "Store" },
        { .name = "StoreWide", .rect = C2dRect { 0, 1, 37, 13 } },
        { .name = "StoreWholeSurfaceWithoutRectangle", .rect = std::nullopt },
        { .name = "StorePartlyOffSurface", .rect = C2dRect { -4, -2, 20, 8 } },
        { .name = "Store565", .format = c_rgb565, .color = 0xFF8040C0u },
        { .name = "StoreMaskValueFromLowByte", .format = c_a8, .color = 0x000000C3u },
        { .name = "NoneWithGlobalAlpha", .globalAlpha = 90, .tolerance = 1 },
        { .name = "SourceOver", .blend = c_over, .tolerance = 1 },
        { .name = "SourceOverGlobalAlpha", .blend = c_over, .globalAlpha = 150, .tolerance = 1 },
        { .name = "SourceOverOpaqueColour", .color = 0xFF123456u, .blend = c_over },
        { .name = "SourceOverInto565", .format = c_rgb565, .blend = c_over, .tolerance = 1 },
        { .name = "SourceOverIntoA8", .format = c_a8, .color = 0x40u, .blend = c_over, .tolerance = 1 },
        { .name = "WithoutBlendBitStoresDespiteMode",
            .params = C2D_PARAM_FILL_BIT,
            .blend = c_over,
            .globalAlpha = 10 },
        { .name = "ClipRectangleIgnoredWithoutClipBit", .clip = C2dRect { 5, 5, 2, 2 } },
        { .name = "ClipRectangleWithClipBit",
            .params = c_fillBlend | C2D_PARAM_CLIP_BIT,
            .clip = C2dRect { 5, 5, 4, 9 } },
        { .name = "DestinationKey", .dstKey = 0x00102030u },
        { .name = "DestinationKeyOver", .blend = c_over, .dstKey = 0x00102030u, .tolerance = 1 },
        { .name = "Mask", .maskWidth = 11, .maskHeight = 7, .tolerance = 1 },
        { .name = "MaskOffsetOver565",
            .format = c_rgb565,
            .blend = c_over,
            .maskWidth = 8,
            .maskHeight = 9,
            .maskOffset = { -3, 2 },
            .tolerance = 1 },
    };

    INSTANTIATE_TEST_SUITE_P(Cases, C2dFill, ::testing::ValuesIn(c_cases),
        [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

    // Fills a single pixel and compares it with a number worked out by hand, so these tests do not
    // depend on the reference model.
    class C2dFillExact : public ::testing::Test {
    protected:
        uint32_t fillOnePixel(uint32_t before, uint32_t color, uint32_t blend, uint32_t alpha)
        {
            C2D_SURFACE d = m_f.surface(Picture { c_argb, 1, 1, { before } });
            // With no rectangle set, the fill covers the whole surface, which is the one pixel.
            m_f.apply(DrawState { .blend = blend, .globalAlpha = alpha }, nullptr, d, nullptr);
            EXPECT_EQ(c2dSetFgColor(m_f.context(), color), C2D_STATUS_OK);
            EXPECT_EQ(c2dDrawRect(m_f.context(), c_fillBlend), C2D_STATUS_OK);
            return m_f.read(d, c_argb).pixels[0];
        }
        C2dFixture m_f;
    };

    // The colours the program's buffers and painters hand over are stored as given.
    TEST_F(C2dFillExact, PremultipliedColourStoredUnchanged)
    {
        // Multiplying by alpha a second time would turn the red 0x7F into about 0x40 (127 * 128 /
        // 255).
        EXPECT_EQ(fillOnePixel(0xFF000000u, 0x807F0001u, C2D_ALPHA_BLEND_NONE, 255), 0x807F0001u);
        EXPECT_EQ(fillOnePixel(0x12345678u, 0x10010000u, C2D_ALPHA_BLEND_NONE, 255), 0x10010000u);
    }

    // Source-over adds the premultiplied colour to the destination times (255 - alpha) / 255.
    // Alpha 0x80 is 128, which leaves 127 / 255; the resulting alpha is 128 + 127 = 255, so the
    // pixel stays opaque.
    TEST_F(C2dFillExact, SourceOverOfHalfRedOnOpaqueBlack)
    {
        // Half-covered red over black stays itself; over white, 127/255 of the white shows through.
        EXPECT_EQ(fillOnePixel(0xFF000000u, 0x807F0000u, c_over, 255), 0xFF7F0000u);
        EXPECT_EQ(fillOnePixel(0xFFFFFFFFu, 0x807F0000u, c_over, 255), 0xFFFE7F7Fu); // 0x7F + 255 * 127 / 255
    }

    TEST_F(C2dFillExact, ClearColourOverLeavesDestination)
    {
        // Both colours add nothing and keep all of the destination: the first is zero already, the
        // second becomes zero through the global alpha of 0.
        EXPECT_EQ(fillOnePixel(0x80402010u, 0x00000000u, c_over, 255), 0x80402010u);
        EXPECT_EQ(fillOnePixel(0x80402010u, 0xFFFFFFFFu, c_over, 0), 0x80402010u);
    }

} // namespace
} // namespace c2dtest
