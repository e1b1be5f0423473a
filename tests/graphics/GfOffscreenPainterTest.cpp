// The offscreen painter on plain images: its blend, the unscaled and scaled
// image operations, the masks and their thresholds, lines, the brushes of
// thick lines and the factory.
#include "graphics/GfOffscreenPainter.h"

#include "graphics/GfOffscreenPainterFactory.h"
#include "graphics/GfPainterArea.h"
#include "graphics/GfPainterBoxFilter.h"
#include "support/PainterTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace paintertest;

constexpr GfRgb c_black = 0xFF000000;
// Given for both source lengths, it takes everything from the source origin to the image's end.
constexpr int c_whole = GfPainterArea::c_wholeSource;

// Gives each test a fresh 12 by 12 target of opaque black. The painter is built from m_target's
// pointer, so m_target must stay declared before m_painter: it is then made first and destroyed
// last.
class OffscreenTest : public ::testing::Test {
protected:
    static constexpr int c_size = 12;

    OffscreenTest()
        : m_target(makeImage(c_size, c_size, c_black))
        , m_painter(m_target.get())
    {
    }
    GfRgb at(int x, int y) const { return m_target->pixel(x, y); }
    // Lists the pixels that differ from the colour as "x,y ", row by row and with a space after
    // each; the expected strings depend on that order and spacing.
    std::string changed(GfRgb colour) const { return changedPixels(pixelsOf(*m_target), c_size, colour); }

    std::unique_ptr<GfImage> m_target;
    GfOffscreenPainter m_painter;
};

class OffscreenBlend : public OffscreenTest, public ::testing::WithParamInterface<BlendRow> { };

TEST_P(OffscreenBlend, GivesTheWord)
{
    const BlendRow& row = GetParam();
    GfRgb dst = row.dst;
    m_painter.blendPixel(row.alpha, &row.src, &dst);
    EXPECT_EQ(dst, row.expected) << std::hex << dst;
}

// Bit 0 of blue is the mark. Onto an opaque word a channel moves by alpha / 256 of the difference
// and the mark is cleared: 255 * 64 >> 8 is 0x3F, and blue ends as 0x3E. Onto a translucent word
// the new alpha is 128 + 128 - (128 * 128 >> 8) = 192 and a channel moves by 128 / 192 of the
// difference: 64 + 64 * 128 / 192 gives 106, which is 0x6A.
INSTANTIATE_TEST_SUITE_P(Rows, OffscreenBlend,
    ::testing::Values(BlendRow { "TransparentTakesTheSourceWithTheAlpha", 128, 0xFF0000FE, 0x00000000, 0x800000FE },
        BlendRow { "OpaqueMarkedLosesItsMark", 128, 0xFFFF0000, 0xFF0000FF, 0xFF7F007E },
        BlendRow { "FullAlphaOntoAlpha100BecomesOpaque", 255, 0xFF804020, 0x64000000, 0xFF804020 },
        BlendRow { "OpaqueMovesEachChannel", 64, 0xFFFFFFFF, 0xFF000000, 0xFF3F3F3E },
        BlendRow { "TransparentMarkedKeepsItsMarkBits", 77, 0xFF123456, 0x00000101, 0x4D123557 },
        BlendRow { "TranslucentMarkedStaysMarked", 128, 0xFF808080, 0x80404041, 0xC06A6A6B },
        BlendRow { "TranslucentDividesByTheNewAlpha", 128, 0xFF808080, 0x80404040, 0xC06A6A6A }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OffscreenTarget, WithoutPixelsThePainterIsInvalidAndDrawsNothing)
{
    GfOffscreenPainter painter(nullptr);
    EXPECT_TRUE(painter.isInvalid());
    painter.fill(0xFFFFFFFF);
    painter.drawLine(0, 0, 5, 0, 0xFFFFFFFF);
    painter.drawThickLine(0, 0, 5, 0, 3, 0xFFFFFFFF);
    std::unique_ptr<GfImage> empty(GfImage::getFactory()->create());
    // An image created without a size has no pixels, so the painter stays invalid just as with a
    // null target. A later target with pixels makes it usable again.
    painter.setTarget(empty.get());
    EXPECT_TRUE(painter.isInvalid());
    std::unique_ptr<GfImage> image = makeImage(2, 2, c_black);
    painter.setTarget(image.get());
    EXPECT_FALSE(painter.isInvalid());
    painter.fill(0xFF102030);
    EXPECT_EQ(image->pixel(1, 1), 0xFF102030u);
}

TEST_F(OffscreenTest, FillBlendStoresOpaqueAndMarkedColoursAndBlendsTheRest)
{
    // Alpha 128 over black gives 0x7F in each channel, and blue then loses bit 0 to become 0x7E.
    // Alpha 0 changes nothing. The last colour is marked, so it replaces the word whole, alpha
    // 0x20 included, which is why the target then has alpha.
    m_painter.fillBlend(0x80FFFFFE);
    EXPECT_EQ(at(3, 3), 0xFF7F7F7Eu);
    m_painter.fillBlend(0x00FFFFFE);
    EXPECT_EQ(at(3, 3), 0xFF7F7F7Eu);
    m_painter.fillBlend(0x20000001);
    EXPECT_EQ(at(11, 11), 0x20000001u);
    EXPECT_TRUE(m_target->hasAlpha());
}

struct ImageRow {
    const char* name;
    GfRgb source;
    uint8_t opacity;
    GfRgb expected; // over opaque black
};

class OffscreenImage : public OffscreenTest, public ::testing::WithParamInterface<ImageRow> { };

TEST_P(OffscreenImage, DrawsThePixel)
{
    const ImageRow& row = GetParam();
    std::unique_ptr<GfImage> image = makeImage(2, 2, row.source);
    // The edges of the source rectangle are inclusive, so 0 to 1 takes both columns and both rows:
    // (4, 5) is drawn and (5, 4) lies just outside.
    m_painter.drawImage(3, 4, image.get(), row.opacity, GfRect { 0, 0, 1, 1 });
    EXPECT_EQ(at(3, 4), row.expected) << std::hex << at(3, 4);
    EXPECT_EQ(at(4, 5), row.expected);
    EXPECT_EQ(at(5, 4), c_black);
}

// Opacity scales the pixel's alpha before the blend: 255 * 128 >> 8 is 127, then 255 * 127 >> 8 is
// 126, or 0x7E. That is one less than the 0x7F of a source whose own alpha is 128.
INSTANTIATE_TEST_SUITE_P(Rows, OffscreenImage,
    ::testing::Values(ImageRow { "OpaqueCopiesMarksIncluded", 0xFF102031, 255, 0xFF102031 },
        ImageRow { "TranslucentBlends", 0x80FFFFFE, 255, 0xFF7F7F7E },
        ImageRow { "TransparentIsSkipped", 0x00FFFFFE, 255, c_black },
        ImageRow { "OpacityScalesTheAlpha", 0xFFFFFFFE, 128, 0xFF7E7E7E },
        ImageRow { "OpacityZeroSkips", 0xFFFFFFFE, 0, c_black }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffscreenTest, ImagesAreClippedToTheTargetAndTheSource)
{
    std::unique_ptr<GfImage> image = makeImage(5, { 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005 });
    m_painter.drawImage(-3, 0, image.get(), 0, 0, c_whole, c_whole); // from the fourth column on
    EXPECT_EQ(at(0, 0), 0xFF000004u);
    EXPECT_EQ(at(1, 0), 0xFF000005u);
    EXPECT_EQ(at(2, 0), c_black);
    m_painter.drawImage(10, 2, image.get(), 0, 0, c_whole, c_whole); // cut at the right edge
    EXPECT_EQ(at(11, 2), 0xFF000002u);
    m_painter.drawImage(0, 4, image.get(), 3, 0, 40, 40); // cut at the image's edge
    EXPECT_EQ(changed(c_black), "0,0 1,0 10,2 11,2 0,4 1,4 ");
    // A source origin left of the image does not shift the picture: columns -2 and -1 leave x = 0
    // and 1 alone, and column 0 lands at x = 2.
    m_painter.drawImage(0, 6, image.get(), -2, 0, 3, 1); // the missing columns are not drawn
    EXPECT_EQ(at(1, 6), c_black);
    EXPECT_EQ(at(2, 6), 0xFF000001u);
    m_painter.drawImage(0, 8, image.get(), 9, 0, 3, 1);
    m_painter.drawImage(0, 8, image.get(), 0, 3, 3, 1);
    EXPECT_EQ(at(0, 8), c_black);
}

TEST_F(OffscreenTest, CopyAlphaAndEraseByMask)
{
    // The two operations read different channels. copyAlpha replaces the target's alpha and leaves
    // its colour black. eraseByMask goes by the red byte, 0xFF in the first pixel and 0 in the
    // second, so the second erases nothing despite its alpha of 0x80.
    std::unique_ptr<GfImage> mask = makeImage(2, { 0x40FF0000, 0x8000FFFF });
    m_painter.copyAlpha(1, 1, mask.get(), 0, 0, c_whole, c_whole);
    EXPECT_EQ(at(1, 1), 0x40000000u);
    EXPECT_EQ(at(2, 1), 0x80000000u);
    m_painter.fill(0xFF123456);
    m_painter.eraseByMask(1, 1, mask.get(), 0, 0, c_whole, c_whole);
    EXPECT_EQ(at(1, 1), 0u);
    EXPECT_EQ(at(2, 1), 0xFF123456u);
}

struct MaskRow {
    const char* name;
    bool colour; // drawMaskColor, else applyMask
    GfRgb target;
    GfRgb paint; // the colour of drawMaskColor
    int value; // mask byte
    GfRgb expected;
};

class OffscreenMask : public OffscreenTest, public ::testing::WithParamInterface<MaskRow> { };

// The mask byte sits in the green channel (index 1); the others hold noise.
TEST_P(OffscreenMask, ThresholdsAndWeights)
{
    const MaskRow& row = GetParam();
    std::unique_ptr<GfImage> mask = makeImage(2, 2, 0x5A3C00C3 | (GfRgb(row.value) << 8));
    // A uniform mask must give the same result unscaled and scaled. The first pass covers 2 by 2
    // pixels, the second, at 128 / 256, only one, so (0, 0) is the pixel compared, and (2, 2) lies
    // outside both.
    for (int pass = 0; pass < 2; ++pass) {
        m_painter.fill(row.target);
        if (row.colour && pass == 0)
            m_painter.drawMaskColor(0, 0, mask.get(), row.paint, 1, 0, 0, c_whole, c_whole);
        else if (row.colour)
            m_painter.drawScaleMaskColor(0, 0, mask.get(), row.paint, 1, 128, 128, 0, 0, c_whole, c_whole);
        else if (pass == 0)
            m_painter.applyMask(0, 0, mask.get(), 1, GfRect { 0, 0, 1, 1 });
        else
            m_painter.applyScaleMask(0, 0, mask.get(), 1, 128, 128, 0, 0, c_whole, c_whole);
        EXPECT_EQ(at(0, 0), row.expected) << (pass ? "scaled " : "") << std::hex << at(0, 0);
        EXPECT_EQ(at(2, 2), row.target);
    }
}

// Marked pixels are decided by a threshold, and the two operations differ at 126: applyMask still
// keeps a marked pixel there, while drawMaskColor stores a marked colour only from 127 on.
// Unmarked ones are weighted. applyMask turns alpha 255 into 255 * 128 >> 8 = 0x7F; drawMaskColor
// blends an opaque colour with the mask byte itself as alpha, so white over black gives 0x7F, with
// blue at 0x7E once bit 0 is cleared.
INSTANTIATE_TEST_SUITE_P(Rows, OffscreenMask,
    ::testing::Values(MaskRow { "MarkedPixelBelow126IsCleared", false, 0xFF102031, 0, 125, 0 },
        MaskRow { "MarkedPixelAt126Stays", false, 0xFF102031, 0, 126, 0xFF102031 },
        MaskRow { "FullMaskKeepsThePixel", false, 0xFF102030, 0, 255, 0xFF102030 },
        MaskRow { "EmptyMaskClearsThePixel", false, 0xFF102030, 0, 0, 0 },
        MaskRow { "PartialMaskScalesTheAlpha", false, 0xFF102030, 0, 128, 0x7F102030 },
        MaskRow { "MarkedColourAt126IsSkipped", true, c_black, 0x80FF0001, 126, c_black },
        MaskRow { "MarkedColourAbove126IsStored", true, c_black, 0x80FF0001, 127, 0x80FF0001 },
        MaskRow { "FullMaskStoresTheColour", true, c_black, 0x80FFFFFE, 255, 0x80FFFFFE },
        MaskRow { "EmptyMaskSkipsTheColour", true, c_black, 0xFFFFFFFE, 0, c_black },
        MaskRow { "PartialMaskBlendsTheColour", true, c_black, 0xFFFFFFFE, 128, 0xFF7F7F7E }),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleRow {
    const char* name;
    GfFixed scale;
    bool copy;
    GfRgb source;
    GfRgb expected; // over opaque black
    // Side of the scaled picture, 4 * scale / 256, so 2 at scale 128; 0 makes the test expect an
    // untouched target.
    int size;
};

class OffscreenScale : public OffscreenTest, public ::testing::WithParamInterface<ScaleRow> { };

TEST_P(OffscreenScale, AveragesOrCopiesTheFootprint)
{
    const ScaleRow& row = GetParam();
    std::unique_ptr<GfImage> image = makeImage(4, 4, row.source);
    if (row.copy)
        m_painter.copyScaleImage(0, 0, image.get(), row.scale, row.scale, 0, 0, c_whole, c_whole);
    else
        m_painter.drawScaleImage(0, 0, image.get(), row.scale, row.scale, GfRect { 0, 0, 99, 99 });
    if (row.size == 0) {
        EXPECT_EQ(changed(c_black), "");
        return;
    }
    EXPECT_EQ(at(0, 0), row.expected) << std::hex << at(0, 0);
    EXPECT_EQ(at(row.size - 1, row.size - 1), row.expected);
    EXPECT_EQ(at(row.size, row.size - 1), c_black);
}

// A uniform source averages to itself whatever the footprint, so these rows show what is done with
// the average: bit 0 of blue is cleared even at scale 256, and a copy stores alpha 0x40 where a
// draw would blend by it.
INSTANTIATE_TEST_SUITE_P(Rows, OffscreenScale,
    ::testing::Values(ScaleRow { "HalfOfAUniformOpaqueSource", 128, false, 0xFF102031, 0xFF102030, 2 },
        ScaleRow { "OneClearsBlueBitZero", 256, false, 0xFF102031, 0xFF102030, 4 },
        ScaleRow { "TranslucentIsBlendedByItsAverageAlpha", 128, false, 0x80FFFFFE, 0xFF7F7F7E, 2 },
        ScaleRow { "TransparentIsSkipped", 256, false, 0x00FFFFFE, c_black, 4 },
        ScaleRow { "CopyReplacesAlphaIncluded", 128, true, 0x40FFFFFE, 0x40FFFFFE, 2 },
        ScaleRow { "ZeroFactorDrawsNothing", 0, false, 0xFFFFFFFE, c_black, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// Scaled draws and copies of a picture of every kind of pixel over one of
// random words: each pixel as the one-pixel rule makes it, with its average
// stored, skipped or blended by its alpha.
struct ScaleRuleRow {
    const char* name;
    GfFixed scale;
    bool copy;
    int x, y, srcX, srcY; // target position and scaled source origin
    bool ontoItself = false; // the picture drawn into itself
};

class OffscreenScaleRule : public ::testing::TestWithParam<ScaleRuleRow> { };

TEST_P(OffscreenScaleRule, DrawsEachPixelByTheOnePixelRule)
{
    const ScaleRuleRow& row = GetParam();
    constexpr int targetWidth = 31, targetHeight = 15, sourceWidth = 43, sourceHeight = 21;
    uint32_t seed = 99;
    const auto next = [&seed] {
        // The fixed seed repeats the same pixels on each run. The low bits of such a generator
        // have short cycles, so high bits are folded into them before next() % 4 uses them.
        seed = seed * 1103515245u + 12345u;
        return seed ^ (seed >> 15);
    };
    std::unique_ptr<GfImage> image = makeImage(sourceWidth, sourceHeight);
    for (int y = 0; y < sourceHeight; ++y)
        for (int x = 0; x < sourceWidth; ++x) {
            const uint32_t pick = next() % 4;
            const GfRgb p = next();
            image->setPixel(x, y, pick == 0 ? p | 0xFF000000u : pick == 1 ? p & 0x00FFFFFFu : p);
        }
    image->setAlphaState(GfImage::c_alphaPending);
    std::unique_ptr<GfImage> other = makeImage(targetWidth, targetHeight);
    for (int y = 0; y < targetHeight; ++y)
        for (int x = 0; x < targetWidth; ++x)
            other->setPixel(x, y, next());
    GfImage* target = row.ontoItself ? image.get() : other.get();
    const int width = target->getWidth(), height = target->getHeight();
    std::vector<GfRgb> expected = pixelsOf(*target);
    // Onto itself, each pixel averages what the pixels before it left.
    std::unique_ptr<GfImage> reference = makeImage(sourceWidth, sourceHeight);
    for (int y = 0; y < sourceHeight; ++y)
        for (int x = 0; x < sourceWidth; ++x)
            reference->setPixel(x, y, image->pixel(x, y));
    // Each finished pixel is written back here before the next is averaged, so the loops must run
    // in the painter's order. At scale 400, pixel 10 of row 0 averages source columns 10 * 256 /
    // 400 = 6.4 to 7.04, and columns 6 and 7 have by then been drawn over.
    GfRgb* live = reinterpret_cast<GfRgb*>(reference->lockMemBuf());

    GfOffscreenPainter painter(target);
    const int scaledWidth = GfPainterBoxFilter::scaledLength(sourceWidth, row.scale);
    const int scaledHeight = GfPainterBoxFilter::scaledLength(sourceHeight, row.scale);
    // Set up over the whole scaled picture, so that an average is addressed by its scaled position
    // wherever drawing starts. With target (3, 2) and origin (5, 1), target pixel (4, 2) takes
    // scaled pixel (6, 1).
    GfPainterBoxFilter whole;
    ASSERT_TRUE(whole.setup(row.scale, row.scale, 0, 0, scaledWidth, scaledHeight, sourceWidth, sourceHeight));
    for (int y = row.y; y < height; ++y)
        for (int x = row.x; x < width; ++x) {
            const int sx = row.srcX + x - row.x, sy = row.srcY + y - row.y;
            if (sx >= scaledWidth || sy >= scaledHeight)
                continue;
            GfRgb p = whole.average(reinterpret_cast<const unsigned char*>(live), reference->getStride(), sx, sy, true);
            GfRgb& d = expected[size_t(y) * width + x];
            const uint8_t a = uint8_t(p >> 24);
            if (row.copy || a == 255)
                d = p;
            else if (a != 0)
                painter.blendPixel(a, &p, &d);
            if (row.ontoItself)
                live[size_t(y) * sourceWidth + x] = d;
        }
    reference->unlockMemBuf();

    if (row.copy)
        painter.copyScaleImage(row.x, row.y, image.get(), row.scale, row.scale, row.srcX, row.srcY, c_whole, c_whole);
    else
        painter.drawScaleImage(row.x, row.y, image.get(), row.scale, row.scale, row.srcX, row.srcY, c_whole, c_whole);
    ASSERT_EQ(pixelsOf(*target), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, OffscreenScaleRule,
    ::testing::Values(ScaleRuleRow { "ThreeQuartersDrawn", 192, false, 0, 0, 0, 0 },
        ScaleRuleRow { "ThreeQuartersCopiedFromAScaledOrigin", 192, true, 3, 2, 5, 1 },
        ScaleRuleRow { "HalfDrawnAtAnOddPosition", 128, false, 1, 3, 0, 0 },
        ScaleRuleRow { "EnlargedDrawn", 400, false, 0, 0, 2, 2 },
        ScaleRuleRow { "FootprintsPastFourColumnsCopied", 60, true, 0, 0, 0, 0 },
        ScaleRuleRow { "EnlargedOntoItselfReadsWhatItDrew", 400, false, 0, 0, 0, 0, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffscreenTest, GlyphsSkipLeadingColumnsAndRowsAndLoseTheMark)
{
    // With one column and two rows cut, the one used cell left is coverage[2 * 4 + 1] = 255. The
    // marked colour is drawn as opaque 0xFFFE0000, its own alpha of 0x40 ignored: the weight is
    // 255 * 255 >> 8 = 254, and red becomes 254 * 254 >> 8 = 252, or 0xFC.
    const uint8_t coverage[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 255, 10, 128 };
    m_painter.drawGlyphBitmap(-1, -2, 2, 3, 4, coverage, 0x40FF0001); // 4 columns a row, 2 used
    EXPECT_EQ(at(0, 0), 0xFFFC0000u); // row 2, column 1: 255
    EXPECT_EQ(changed(c_black), "0,0 ");
}

// A field's text lands on a cleared image, now and then on a pixel another
// glyph or a mark left: each pixel ends as blendPixel makes it.
TEST(OffscreenGlyph, OnAClearedImageEachPixelIsTheBlend)
{
    constexpr int c_side = 16;
    for (const GfRgb colour : { GfRgb(0xFF123456), GfRgb(0x80ABCDEF), GfRgb(0xFF00FF01) }) {
        std::unique_ptr<GfImage> image = makeImage(c_side, c_side, 0);
        const GfRgb left[] = { 0x00000101, 0x80404040, 0xFF000000, 0x40FFFFFE };
        for (int k = 0; k < 4; ++k)
            image->setPixel(3 * k + 1, 5 * k + 2, left[k]);
        std::vector<GfRgb> expected = pixelsOf(*image);
        std::vector<uint8_t> coverage(c_side * c_side);
        // As 7 is odd, i * 7 modulo 256 takes each of the 256 byte values exactly once over the
        // 256 pixels.
        for (int i = 0; i < c_side * c_side; ++i)
            coverage[size_t(i)] = uint8_t(i * 7);
        GfOffscreenPainter painter(image.get());
        GfRgb source = colour;
        // For example 0x80ABCDEF becomes 0xFFAACCEE: each channel loses its low bit and the colour
        // counts as opaque.
        if (source & 1)
            source = (source & 0x00FEFEFE) | 0xFF000000; // a marked colour loses its mark
        // Coverage 1 gives 1 * 255 >> 8 = 0, so such a pixel keeps its old word.
        for (int i = 0; i < c_side * c_side; ++i)
            if (const int a = (coverage[size_t(i)] * int(source >> 24)) >> 8; a != 0)
                painter.blendPixel(uint8_t(a), &source, &expected[size_t(i)]);
        painter.drawGlyphBitmap(0, 0, c_side, c_side, c_side, coverage.data(), colour);
        EXPECT_EQ(pixelsOf(*image), expected) << std::hex << colour;
    }
}

struct LineRow {
    const char* name;
    int x1, y1, x2, y2;
    const char* changed;
};

class OffscreenLine : public OffscreenTest, public ::testing::WithParamInterface<LineRow> { };

TEST_P(OffscreenLine, CoversItsPixels)
{
    const LineRow& row = GetParam();
    m_painter.drawLine(row.x1, row.y1, row.x2, row.y2, 0xFF00FF01);
    EXPECT_EQ(changed(c_black), row.changed);
    if (row.changed[0] != '\0') {
        const int x = std::stoi(row.changed);
        const int y = std::stoi(std::string(row.changed).substr(std::string(row.changed).find(',') + 1));
        EXPECT_EQ(at(x, y), 0xFF00FE00u); // the mark taken off
        // A red byte of 1 is enough to erase, even with alpha 0, and the whole word goes to 0,
        // alpha included.
        m_painter.eraseLine(row.x1, row.y1, row.x2, row.y2, 0x00010000);
        EXPECT_EQ(at(x, y), 0u);
    }
}

// Both ends belong to the line and may come in either order, so 9 to 5 is five pixels. Lines that
// are neither horizontal nor vertical draw nothing, not even their end points.
INSTANTIATE_TEST_SUITE_P(Rows, OffscreenLine,
    ::testing::Values(LineRow { "ReversedHorizontalDrawsFivePixels", 9, 5, 5, 5, "5,5 6,5 7,5 8,5 9,5 " },
        LineRow { "DiagonalDrawsNothing", 5, 5, 9, 9, "" },
        LineRow { "DiagonalAcrossTheEdgeDrawsNothing", -5, 0, 0, 5, "" }, LineRow { "SinglePoint", 3, 3, 3, 3, "3,3 " },
        LineRow { "VerticalIsCutAtTheEdges", 11, 9, 11, 40, "11,9 11,10 11,11 " },
        LineRow { "OutsideDrawsNothing", -4, 2, -1, 2, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffscreenTest, EraseLineNeedsARedByte)
{
    // Alpha, green and blue are full here, but red is 0, so the line erases nothing.
    m_painter.eraseLine(0, 0, 3, 0, 0xFF00FFFF);
    EXPECT_EQ(at(0, 0), c_black);
}

struct BrushRow {
    const char* name;
    int width;
    std::vector<std::string> rows;
};

class OffscreenBrush : public OffscreenTest, public ::testing::WithParamInterface<BrushRow> { };

TEST_P(OffscreenBrush, IsADiscOfThatWidth)
{
    const BrushRow& row = GetParam();
    m_painter.makeBrush(row.width, 0xFFFF0001);
    const GfImage* brush = m_painter.getBrush();
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->getWidth(), row.width + 2);
    std::vector<std::string> drawn;
    for (int y = 0; y < brush->getHeight(); ++y) {
        std::string line;
        for (int x = 0; x < brush->getWidth(); ++x) {
            const GfRgb p = brush->pixel(x, y);
            // The brush has a hard edge: a pixel is either clear or the full colour, with
            // 0xFFFF0001 reduced to 0xFFFE0000 because it is marked.
            EXPECT_TRUE(p == 0 || p == 0xFFFE0000) << std::hex << p;
            line += p != 0 ? '#' : '.';
        }
        drawn.push_back(line);
    }
    EXPECT_EQ(drawn, row.rows);
    // Making a brush must leave the painter on its own target, or later drawing would go
    // elsewhere.
    EXPECT_EQ(m_painter.getTarget(), m_target.get());
}

// The image is two pixels larger than the disc each way. Up to width 4 the disc starts in the top
// left corner; at width 5 it has a margin of one pixel all round.
INSTANTIATE_TEST_SUITE_P(Rows, OffscreenBrush,
    ::testing::Values(BrushRow { "Width1", 1, { "#..", "...", "..." } },
        BrushRow { "Width2", 2, { "##..", "##..", "....", "...." } },
        BrushRow { "Width3", 3, { ".#...", "###..", ".#...", ".....", "....." } },
        BrushRow { "Width4", 4, { ".##...", "####..", "####..", ".##...", "......", "......" } },
        BrushRow { "Width5", 5, { ".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......." } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OffscreenTest, ThickLineStampsTheBrushAlongTheLine)
{
    m_painter.drawThickLine(2, 5, 6, 5, 3, 0xFFFFFFFE);
    // Points from (1, 4) to (5, 4); the plus-shaped brush's middle row is row
    // 5, its column the point's x + 1.
    EXPECT_EQ(changed(c_black), "2,4 3,4 4,4 5,4 6,4 1,5 2,5 3,5 4,5 5,5 6,5 7,5 2,6 3,6 4,6 5,6 6,6 ");
    // Width 0 draws nothing. The first line did not touch (0, 0), so a stamp at this line's start
    // would show.
    m_painter.drawThickLine(0, 0, 4, 4, 0, 0xFFFFFFFE);
    EXPECT_EQ(at(0, 0), c_black);
}

TEST(OffscreenFactory, MakesPlainPaintersUntilReplaced)
{
    class CountingFactory : public GfOffscreenPainterFactory {
    public:
        explicit CountingFactory(int* made)
            : m_made(made)
        {
        }
        // Counts the call, then leaves the making to the base class, so the painter itself is a
        // plain one.
        GfOffscreenPainter* create(GfImage* target) override
        {
            ++*m_made;
            return GfOffscreenPainterFactory::create(target);
        }
        int* m_made;
    };
    std::unique_ptr<GfImage> image = makeImage(2, 2, c_black);
    GfOffscreenPainterFactory* plain = GfOffscreenPainter::getFactory();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(GfOffscreenPainter::getFactory(), plain);
    int made = 0;
    GfOffscreenPainter::setFactory(new CountingFactory(&made));
    std::unique_ptr<GfOffscreenPainter> painter(GfOffscreenPainter::getFactory()->create(image.get()));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(painter->getTarget(), image.get());
    GfOffscreenPainter::setFactory(GfOffscreenPainter::getFactory()); // the same one: kept
    EXPECT_NE(GfOffscreenPainter::getFactory(), nullptr);
    // The factory is shared state that outlasts this test, and CountingFactory points at the local
    // made. A plain one must take its place before made goes out of scope, or a later create would
    // write through a dangling pointer.
    GfOffscreenPainter::setFactory(new GfOffscreenPainterFactory);
}

} // namespace
