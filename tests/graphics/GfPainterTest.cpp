// The software painter on a plain buffer: the blend primitives, fills, grey
// mode, clipping of every operation, lines and spans, images plain and
// scaled, glyph coverage and the corner label.
#include "graphics/GfPainter.h"

#include "FontTestFiles.h"
#include "graphics/GfFont.h"
#include "graphics/GfPainterArea.h"
#include "graphics/GfPainterVector.h"
#include "support/PainterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace paintertest;

constexpr GfRgb c_black = 0xFF000000;
constexpr int c_whole = GfPainterArea::c_wholeSource;

// Gives each test a fresh opaque black buffer and a painter whose clip spans it. Tests check
// single pixels with at() or the whole buffer with changed(). Throughout, a pixel with blue bit 0
// set counts as marked, and the blend rules treat it differently from an unmarked one.
class PainterTest : public ::testing::Test {
protected:
    static constexpr int c_width = 16;
    static constexpr int c_height = 12;

    PainterTest()
        : m_buffer(c_width, c_height)
        , m_painter(&m_buffer)
    {
        // The clip has to be opened here because a new painter's clip is { 0, 0, -1, -1 }, which
        // lets nothing through. Edges are inclusive, so the last column is 15 and the last row 11.
        m_buffer.fill(c_black);
        m_painter.setClip({ 0, 0, c_width - 1, c_height - 1 });
    }
    GfRgb at(int x, int y) { return pixelAt(m_buffer, x, y); }
    // Lists the pixels that differ from colour as x,y pairs, row by row, each pair followed by a
    // blank. A pixel drawn in exactly that colour does not show up.
    std::string changed(GfRgb colour) { return changedPixels(pixelsOf(m_buffer), c_width, colour); }

    GfBuffer m_buffer;
    GfPainter m_painter;
};

class PainterBlend : public PainterTest, public ::testing::WithParamInterface<BlendRow> { };

TEST_P(PainterBlend, GivesTheWord)
{
    const BlendRow& row = GetParam();
    // blendPixel writes its result through the pointer. Onto a marked dst the new alpha depends on
    // the old one: a transparent dst takes the blend alpha, 100 or 0x64, an opaque one ends at 0,
    // and 0x80 blended with 128 gives 128 + 128 - 64 = 0xC0.
    GfRgb dst = row.dst;
    m_painter.blendPixel(row.alpha, &row.src, &dst);
    EXPECT_EQ(dst, row.expected) << std::hex << dst;
}

// In an unmarked pair each channel moves by (source - destination) x alpha / 256, and blue bit 0
// ends up clear. In the first row red goes from 0 to 255 x 128 / 256 = 0x7F, and blue from 0xFE to
// 0x7F and so to 0x7E. googletest builds test names from the row names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, PainterBlend,
    ::testing::Values(
        BlendRow { "OpaqueMovesRedAndGreenAndClearsBlueBitZero", 128, 0xFFFF0000, 0xFF0000FE, 0xFF7F007E },
        BlendRow { "PlainKeepsTheDestinationAlpha", 64, 0xFFFFFFFE, 0x40000000, 0x403F3F3E },
        BlendRow { "ZeroAlphaChangesOnlyBlueBitZero", 0, 0xFFFFFFFE, 0xFF102032, 0xFF102032 },
        BlendRow { "OntoTransparentMarkedTakesSourceAndAlphaAndStaysMarked", 100, 0xFF123456, 0x00000001, 0x64123457 },
        BlendRow { "OntoOpaqueMarkedClearsTheMarkAndTheAlpha", 128, 0xFFFF0000, 0xFF0000FF, 0x007F007E },
        BlendRow { "OntoTranslucentMarkedDividesByTheNewAlpha", 128, 0xFF808080, 0x80404041, 0xC0686869 },
        BlendRow { "MarkedTranslucentSourceKeepsItsMark", 255, 0x80FF0001, 0xFF000000, 0x807F0001 },
        BlendRow { "MarkedOpaqueSourceAtFullAlphaLeavesAlphaZero", 255, 0xFF00FF01, 0xFF102030, 0x0000FC00 },
        BlendRow { "MarkedSourceOntoMarkedWeighsTheDestinationFirst", 255, 0xFF00FF01, 0x80FF0001, 0x0000FC00 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PainterTest, PixelAlphaOfAMarkedPixelIsOpaque)
{
    // Both words carry 0x10 in the alpha byte. Bit 0 of the first makes pixelAlpha ignore that
    // byte and answer 255.
    const GfRgb marked = 0x10000001;
    const GfRgb plain = 0x10000002;
    EXPECT_EQ(m_painter.pixelAlpha(&marked), 255);
    EXPECT_EQ(m_painter.pixelAlpha(&plain), 0x10);
}

TEST(PainterClip, ANewPainterDrawsNothingAndAClipIsCutToTheEdge)
{
    GfBuffer buffer(10, 8);
    buffer.fill(c_black);
    GfPainter painter(&buffer);
    EXPECT_EQ(painter.getClip(), (GfRect { 0, 0, -1, -1 }));
    painter.fillRect(0, 0, 10, 8, 0xFFFFFFFE, 255);
    painter.drawHLine(0, 0, 10, 0xFFFFFFFE);
    EXPECT_EQ(pixelAt(buffer, 0, 0), c_black);

    // The clip asked for reaches past the 10 x 8 buffer, so its right edge is cut to 9 and its
    // bottom to 7. The oversized fill below is held by that stored clip.
    painter.setClip({ 4, 2, 30, 40 });
    EXPECT_EQ(painter.getClip(), (GfRect { 4, 2, 9, 7 }));
    GfRect out;
    painter.getClip(out);
    EXPECT_EQ(out, (GfRect { 4, 2, 9, 7 }));
    painter.fillRect(-5, -5, 100, 100, 0xFFFFFFFE, 255);
    EXPECT_EQ(pixelAt(buffer, 3, 7), c_black);
    EXPECT_EQ(pixelAt(buffer, 4, 2), 0xFFFFFFFEu);
    EXPECT_EQ(pixelAt(buffer, 9, 7), 0xFFFFFFFEu);
}

TEST(PainterClip, APainterWithoutABufferDrawsNothing)
{
    // With a null buffer these calls must do nothing, even after a clip is set that would let
    // pixels through.
    GfPainter painter(nullptr);
    EXPECT_TRUE(painter.isInvalid());
    painter.setClip({ 0, 0, 9, 9 });
    painter.fillRect(0, 0, 10, 10, 0xFFFFFFFF, 255);
    painter.drawHLine(0, 0, 10, 0xFFFFFFFF);
    painter.fillSpan(0, 10, 0xFFFFFFFF);
    std::unique_ptr<GfImage> image = makeImage(4, 4, 0xFF00FF00);
    painter.drawImage(0, 0, image.get(), 255, 0, 0, c_whole, c_whole);
    painter.drawScaleImage(0, 0, image.get(), 255, 256, 256, 0, 0, c_whole, c_whole);
    EXPECT_EQ(painter.getWidth(), 0);
}

struct FillRow {
    const char* name;
    GfRgb colour;
    uint8_t opacity;
    bool grey;
    GfRgb expected;
};

class PainterFill : public PainterTest, public ::testing::WithParamInterface<FillRow> { };

TEST_P(PainterFill, FillsTheClippedRectangle)
{
    const FillRow& row = GetParam();
    m_painter.setClip({ 2, 1, 13, 10 });
    m_painter.setGrey(row.grey);
    // This overload takes inclusive corners, so the rectangle spans columns 0 to 5 and rows 0 to
    // 4, and the clip leaves columns 2 to 5 and rows 1 to 4. The checks take two opposite corners
    // of that area and pixels just outside it.
    m_painter.fillRect(GfRect { 0, 0, 5, 4 }, row.colour, row.opacity);
    EXPECT_EQ(at(2, 1), row.expected) << std::hex << at(2, 1);
    EXPECT_EQ(at(5, 4), row.expected);
    EXPECT_EQ(at(1, 1), c_black);
    EXPECT_EQ(at(6, 4), c_black);
    EXPECT_EQ(at(5, 5), c_black);
}

// A fill's alpha is opacity x colour alpha >> 8, except that opacity 255 keeps the colour's alpha.
// At opacity 128 an opaque colour blends with 128 x 255 >> 8 = 127, so red becomes 255 x 127 / 256
// = 0x7E. A marked colour or an alpha of 255 is stored without blending. Grey mode gives the three
// channels one level; 0x96 and 0x56 are even, so the stored word is unmarked.
INSTANTIATE_TEST_SUITE_P(Rows, PainterFill,
    ::testing::Values(FillRow { "OpaqueStoresTheWord", 0xFFFF8041, 255, false, 0xFFFF8041 },
        FillRow { "HalfOpacityBlendsWithAlpha127", 0xFFFF8040, 128, false, 0xFF7E3F1E },
        FillRow { "MarkedColourIsStoredAsItIs", 0x80123457, 255, false, 0x80123457 },
        FillRow { "TranslucentColourBlendsByItsAlpha", 0x80FFFFFE, 255, false, 0xFF7F7F7E },
        FillRow { "TransparentColourDrawsNothing", 0x00FFFFFE, 255, false, c_black },
        FillRow { "GreyStoresTheGreyLevel", 0xFF80C040, 255, true, 0xFF969696 },
        FillRow { "GreyOfAMarkedColourIsOpaqueAndUnmarked", 0x40FF0001, 255, true, 0xFF565656 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PainterTest, LinesStoreOpaqueAndMarkedColoursAndBlendTheRest)
{
    m_painter.setClip({ 1, 1, 10, 10 });
    // The length counts from the unclipped start: 30 pixels from column -3 reach column 26, and
    // the clip leaves columns 1 to 10. Bit 0 of the colour is set, so it is stored whole with its
    // alpha byte 0x40.
    m_painter.drawHLine(-3, 2, 30, 0x40102031);
    EXPECT_EQ(at(0, 2), c_black);
    EXPECT_EQ(at(1, 2), 0x40102031u);
    EXPECT_EQ(at(10, 2), 0x40102031u);
    EXPECT_EQ(at(11, 2), c_black);
    m_painter.drawVLine(3, 0, 4, 0x80FFFFFE);
    EXPECT_EQ(at(3, 0), c_black);
    EXPECT_EQ(at(3, 1), 0xFF7F7F7Eu);
    EXPECT_EQ(at(3, 3), 0xFF7F7F7Eu);
    EXPECT_EQ(at(3, 4), c_black);
    m_painter.drawHLine(0, 0, 10, 0xFFFFFFFE); // outside the clip
    m_painter.drawVLine(11, 0, 10, 0xFFFFFFFE);
    m_painter.drawHLine(2, 5, 4, 0x00FFFFFE); // transparent
    EXPECT_EQ(changed(c_black), "3,1 1,2 2,2 3,2 4,2 5,2 6,2 7,2 8,2 9,2 10,2 3,3 ");
    // fillSpan addresses the buffer by pixel index: 16 x 6 + 2 = 98 is column 2 of row 6.
    m_painter.fillSpan(c_width * 6 + 2, 3, 0xFFABCDEE);
    EXPECT_EQ(at(1, 6), c_black);
    EXPECT_EQ(at(2, 6), 0xFFABCDEEu);
    EXPECT_EQ(at(4, 6), 0xFFABCDEEu);
    EXPECT_EQ(at(5, 6), c_black);
    // Index 190 plus 5 pixels ends at 195, beyond the 192 the buffer holds. The span is not
    // shortened, so the last pixel stays black although it would have fitted.
    m_painter.fillSpan(c_width * c_height - 2, 5, 0xFFFFFFFE); // past the buffer: dropped
    EXPECT_EQ(at(c_width - 1, c_height - 1), c_black);
}

struct ImageClipRow {
    const char* name;
    int x, y, srcX, srcY, width, height;
    const char* changed; // destination pixels drawn, in order
    GfRgb first; // the pixel at the first of them
};

class PainterImageClip : public PainterTest, public ::testing::WithParamInterface<ImageClipRow> { };

// A 12 x 2 image whose pixel (i, j) is 0xFF000000 + 2i + 2 + 0x100 x j: each source
// column and row can be told apart.
TEST_P(PainterImageClip, CopiesTheSourceColumnsThatFall)
{
    const ImageClipRow& row = GetParam();
    std::unique_ptr<GfImage> image = makeImage(12, 2);
    // The 2 added to each value keeps pixel (0, 0) apart from the black background, where
    // changed() could not see it. Doubling i keeps bit 0 clear, so no pixel is marked.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 12; ++i)
            image->setPixel(i, j, 0xFF000000 | GfRgb(j << 8) | GfRgb(i * 2 + 2));
    image->setAlphaState(GfImage::c_alphaPending);
    m_painter.setClip({ 0, 0, 9, 9 });
    m_painter.drawImage(row.x, row.y, image.get(), 255, row.srcX, row.srcY, row.width, row.height);
    EXPECT_EQ(changed(c_black), row.changed);
    // std::stoi throws on an empty string, so rows that draw nothing skip this. The first call
    // stops at the comma and reads x; the second reads y from the text after it.
    if (row.changed[0] != '\0') {
        const int x = std::stoi(row.changed);
        const int y = std::stoi(std::string(row.changed).substr(std::string(row.changed).find(',') + 1));
        EXPECT_EQ(at(x, y), row.first) << std::hex << at(x, y);
    }
}

// When the left or top is cut, the source origin must move along. Drawn at x = -10, the first
// visible column is source column 10, with the value 2 x 10 + 2 = 0x16. From srcX 9 just columns 9
// to 11 are left of the 40 asked for. A srcX of -2 moves the destination from 2 to 4, where source
// column 0 lands.
INSTANTIATE_TEST_SUITE_P(Rows, PainterImageClip,
    ::testing::Values(ImageClipRow { "LeftOfTheBufferSkipsSourceColumns", -10, 0, 0, 0, 12, 1, "0,0 1,0 ", 0xFF000016 },
        ImageClipRow { "WiderThanTheImageIsCutAtItsEdge", 0, 3, 9, 0, 40, 1, "0,3 1,3 2,3 ", 0xFF000014 },
        ImageClipRow { "WholeImageIsCutByTheClip", 0, 8, 0, 0, c_whole, c_whole,
            "0,8 1,8 2,8 3,8 4,8 5,8 6,8 7,8 8,8 9,8 0,9 1,9 2,9 3,9 4,9 5,9 6,9 7,9 8,9 9,9 ", 0xFF000002 },
        ImageClipRow { "AboveTheBufferSkipsSourceRows", 5, -1, 0, 0, 2, 2, "5,0 6,0 ", 0xFF000102 },
        ImageClipRow { "NegativeSourceOriginStartsAtTheImage", 2, 0, -2, 0, 4, 1, "4,0 5,0 ", 0xFF000002 },
        ImageClipRow { "SourceOriginPastTheImageDrawsNothing", 0, 0, 12, 0, 4, 1, "", 0 },
        ImageClipRow { "SourceRowPastTheImageDrawsNothing", 0, 0, 0, 2, 4, 1, "", 0 },
        ImageClipRow { "ZeroWidthDrawsNothing", 0, 0, 0, 0, 0, 1, "", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

struct ImageBlendRow {
    const char* name;
    GfRgb source;
    uint8_t opacity;
    bool grey;
    GfRgb expected; // over opaque black
};

class PainterImageBlend : public PainterTest, public ::testing::WithParamInterface<ImageBlendRow> { };

TEST_P(PainterImageBlend, DrawsThePixel)
{
    const ImageBlendRow& row = GetParam();
    std::unique_ptr<GfImage> image = makeImage(2, 1, row.source);
    m_painter.setGrey(row.grey);
    m_painter.drawImage(GfPainterArea {}.x, 0, image.get(), row.opacity, GfRect { 0, 0, 1, 0 });
    EXPECT_EQ(at(0, 0), row.expected) << std::hex << at(0, 0);
    EXPECT_EQ(at(1, 0), row.expected);
    EXPECT_EQ(at(2, 0), c_black);
}

// An opaque image pixel at opacity 128 blends with 128 itself and gives 255 x 128 / 256 = 0x7F,
// where a fill uses 127 and gives 0x7E. A translucent pixel has its alpha scaled: 128 x 128 >> 8 =
// 64, so 255 becomes 0x3F. Grey mode blends an opaque pixel even at full opacity: 254 x 254 / 256
// = 0xFC.
INSTANTIATE_TEST_SUITE_P(Rows, PainterImageBlend,
    ::testing::Values(ImageBlendRow { "OpaqueIsCopiedWordForWord", 0xFF102031, 255, false, 0xFF102031 },
        ImageBlendRow { "TranslucentBlendsByItsAlpha", 0x80FFFFFE, 255, false, 0xFF7F7F7E },
        ImageBlendRow { "TransparentIsSkipped", 0x00FFFFFE, 255, false, c_black },
        ImageBlendRow { "OpaqueAtOpacity128Blends", 0xFFFFFFFE, 128, false, 0xFF7F7F7E },
        ImageBlendRow { "OpaqueAtOpacityZeroLeavesTheDestination", 0xFFFFFFFE, 0, false, 0xFF000000 },
        ImageBlendRow { "TranslucentAtOpacity128", 0x80FFFFFE, 128, false, 0xFF3F3F3E },
        ImageBlendRow { "GreyBlendsAnOpaquePixelWith254", 0xFFFFFFFE, 255, true, 0xFFFCFCFC }),
    [](const auto& info) { return std::string(info.param.name); });

// Scales are fixed point with 256 as 1.0, so 128 halves and 512 doubles; size is 4 x scale / 256.
struct ScaleRow {
    const char* name;
    GfFixed scale;
    int size; // of the drawn square
    GfRgb pixel11; // at (1, 1) and (size - 1, size - 1)
    GfRgb last;
};

class PainterScale : public PainterTest, public ::testing::WithParamInterface<ScaleRow> { };

// A 4 x 4 source of four 2 x 2 blocks, some with blue bit 0 set.
TEST_P(PainterScale, AveragesTheFootprint)
{
    const ScaleRow& row = GetParam();
    const GfRgb a = 0xFF102031, b = 0xFF405060, c = 0xFF708091, d = 0xFFA0B0C0;
    std::unique_ptr<GfImage> image = makeImage(4, { a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d });
    m_painter.drawScaleImage(0, 0, image.get(), 255, row.scale, row.scale, 0, 0, c_whole, c_whole);
    EXPECT_EQ(at(1, 1), row.pixel11) << std::hex << at(1, 1);
    EXPECT_EQ(at(row.size - 1, row.size - 1), row.last) << std::hex << at(row.size - 1, row.size - 1);
    EXPECT_EQ(at(row.size, 0), c_black);
    EXPECT_EQ(at(0, row.size), c_black);
}

INSTANTIATE_TEST_SUITE_P(Rows, PainterScale,
    ::testing::Values(ScaleRow { "HalfTurnsEachBlockIntoOnePixel", 128, 2, 0xFFA0B0C0, 0xFFA0B0C0 },
        ScaleRow { "OneReproducesTheSourceWithBlueBitZeroCleared", 256, 4, 0xFF102030, 0xFFA0B0C0 },
        ScaleRow { "TwoRepeatsEachSourcePixel", 512, 8, 0xFF102030, 0xFFA0B0C0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PainterTest, HalfScaleOfBlocksGivesEachBlocksColour)
{
    const GfRgb a = 0xFF102031, b = 0xFF405060, c = 0xFF708091, d = 0xFFA0B0C0;
    std::unique_ptr<GfImage> image = makeImage(4, { a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d });
    // The rectangle counts pixels of the scaled image, not of the source: at half scale the 4 x 4
    // source becomes 2 x 2, so { 0, 0, 1, 1 } covers it. Averaging equal pixels keeps a block's
    // colour, apart from blue bit 0, which is cleared.
    m_painter.drawScaleImage(3, 2, image.get(), 255, 128, 128, GfRect { 0, 0, 1, 1 });
    EXPECT_EQ(at(3, 2), 0xFF102030u);
    EXPECT_EQ(at(4, 2), 0xFF405060u);
    EXPECT_EQ(at(3, 3), 0xFF708090u);
    EXPECT_EQ(at(4, 3), 0xFFA0B0C0u);
    // Scaled source offsets: the second column and row of the scaled image.
    m_painter.drawScaleImage(0, 0, image.get(), 255, 128, 128, 1, 1, 5, 5);
    // From offset (1, 1) the 2 x 2 scaled image has one pixel left, so the 5 x 5 asked for is cut
    // to 1 x 1.
    EXPECT_EQ(at(0, 0), 0xFFA0B0C0u);
    EXPECT_EQ(at(1, 0), c_black);
}

struct BadScaleRow {
    const char* name;
    GfFixed scaleX, scaleY;
    int srcX, srcY;
};

class PainterBadScale : public PainterTest, public ::testing::WithParamInterface<BadScaleRow> { };

TEST_P(PainterBadScale, DrawsNothingAndReadsNothingOutside)
{
    const BadScaleRow& row = GetParam();
    std::unique_ptr<GfImage> image = makeImage(3, 3, 0xFFFFFFFE);
    m_painter.drawScaleImage(0, 0, image.get(), 255, row.scaleX, row.scaleY, row.srcX, row.srcY, c_whole, c_whole);
    EXPECT_EQ(changed(c_black), "");
}

// The last row depends on truncation: 3 x 128 / 256 = 1.5 gives a scaled image one row high, so
// row 1 is already past it. A factor of 1 << 20 would mean 4096 times and draws nothing rather
// than being clamped.
INSTANTIATE_TEST_SUITE_P(Rows, PainterBadScale,
    ::testing::Values(BadScaleRow { "ZeroFactors", 0, 0, 0, 0 }, BadScaleRow { "ZeroVertical", 256, 0, 0, 0 },
        BadScaleRow { "NegativeFactors", -256, -256, 0, 0 },
        BadScaleRow { "FactorBeyondTheFixedRange", 1 << 20, 1 << 20, 0, 0 },
        BadScaleRow { "SourceOriginPastTheScaledImage", 256, 256, 3, 0 },
        BadScaleRow { "SourceRowPastTheScaledImage", 128, 128, 0, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PainterTest, EnlargingReadsOnlyInsideTheImage)
{
    std::unique_ptr<GfImage> image = makeImage(3, { 0xFF102030, 0xFF405060, 0xFF708090 });
    m_painter.drawScaleImage(0, 0, image.get(), 255, 1000, 1000, 0, 0, c_whole, c_whole);
    EXPECT_EQ(at(0, 0), 0xFF102030u);
    EXPECT_EQ(at(10, 2), 0xFF708090u); // 3 x 1000 / 256 = 11 columns, 3 rows
    EXPECT_EQ(at(11, 2), c_black);
    EXPECT_EQ(at(0, 3), c_black);
}

TEST_F(PainterTest, GlyphCoverageBlendsTheColourAndAMarkedColourBecomesOpaque)
{
    // Two rows of pitch 4 for a glyph 3 wide. The fourth byte of each row is padding; its 9 would
    // tint pixel (2, 0) if a row were drawn by pitch instead of width.
    const uint8_t coverage[] = { 255, 128, 0, 9, 255, 255, 255, 9 };
    m_painter.drawGlyphBitmap(-1, 0, 3, 2, 4, coverage, 0x40FF0001);
    // The first column is left of the buffer; the marked colour is opaque
    // 0xFFFE0000, so full coverage blends with 254.
    EXPECT_EQ(at(0, 0), 0xFF7E0000u);
    EXPECT_EQ(at(1, 0), c_black);
    // Full coverage gives alpha 255 x 255 >> 8 = 254 and red 254 x 254 / 256 = 0xFC. The 128 above
    // gives alpha 127 and red 0x7E.
    EXPECT_EQ(at(0, 1), 0xFFFC0000u);
    EXPECT_EQ(at(1, 1), 0xFFFC0000u);
    EXPECT_EQ(at(2, 0), c_black);
    m_painter.drawGlyphBitmap(0, 5, 2, 1, 2, nullptr, 0xFFFFFFFE);
    m_painter.drawGlyphBitmap(0, 5, 2, 1, 0, coverage, 0xFFFFFFFE);
    EXPECT_EQ(at(0, 5), c_black);
}

// Bit 0 of corner selects the right side and bit 1 the bottom.
struct CornerRow {
    const char* name;
    int corner;
    GfRgb colour;
};

class PainterCornerLabel : public ::testing::TestWithParam<CornerRow> { };

TEST_P(PainterCornerLabel, BlackBoxInTheCornerWithTheTextInItsColour)
{
    ScopedLabelFont font(fonttest::openFont(fonttest::c_monoFont, 10));

    const CornerRow& row = GetParam();
    GfBuffer buffer(120, 80);
    buffer.fill(0xFF808080);
    GfPainter painter(&buffer);
    painter.setClip({ 0, 0, 119, 79 });
    painter.setGrey(true);
    const GfRect rect { 10, 10, 109, 69 };
    painter.drawCornerLabel(rect, row.corner, 12, 3, 7);
    EXPECT_FALSE(painter.isGrey());
    EXPECT_EQ(painter.getTextColor(), (row.colour & 0x00FFFFFF) | 0xFE000000); // alpha x opacity >> 8

    // The bounding box of what changed: black pixels and pixels of the text
    // colour's hue only.
    GfRect box { 1000, 1000, -1, -1 };
    bool text = false;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) {
            // The buffer started as 0xFF808080, so whatever differs belongs to the label: black is
            // its box, anything else its text.
            const GfRgb p = pixelAt(buffer, x, y);
            if (p == 0xFF808080)
                continue;
            box = box.united({ x, y, x, y });
            text = text || p != c_black;
        }
    }
    EXPECT_TRUE(text);
    // The flags come out as 0x11, 0x12, 0x21 and 0x22 for corners 0 to 3: the low digit picks left
    // or right, the high one top or bottom. The box is two pixels wider than the text measures,
    // with no extra height.
    const GfRect measured = painter.getTextRect(rect, std::uint32_t(0x11 + (row.corner & 1) + (row.corner & 2) * 8), {},
        false, GfWideString(L"12,3&7"), nullptr);
    EXPECT_EQ(box.width(), measured.width() + 2);
    EXPECT_EQ(box.height(), measured.height());
    // The box lies at its corner of the rectangle.
    EXPECT_EQ(row.corner & 1 ? box.right : box.left, row.corner & 1 ? rect.right : rect.left);
    EXPECT_EQ(row.corner & 2 ? box.bottom : box.top, row.corner & 2 ? rect.bottom : rect.top);
}

INSTANTIATE_TEST_SUITE_P(Rows, PainterCornerLabel,
    ::testing::Values(CornerRow { "TopLeftYellow", 0, 0xFFF0F000 }, CornerRow { "TopRightWhite", 1, 0xFFF0F0F0 },
        CornerRow { "BottomLeftMagenta", 2, 0xFFF000F0 }, CornerRow { "BottomRightCyan", 3, 0xFF00F0F0 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The loops blend unmarked pixel pairs inline; every result must be the one
// blendPixel gives.
TEST(PainterInlineBlend, AgreesWithBlendPixel)
{
    GfBuffer buffer(1, 1);
    GfPainter painter(&buffer);
    painter.setClip({ 0, 0, 0, 0 });
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed;
    };
    for (int n = 0; n < 4000; ++n) {
        const GfRgb colour = next() & ~1u;
        const GfRgb start = next() & ~1u;
        // Taken from the top byte, because the low bits of such a generator repeat after few
        // steps.
        const uint8_t opacity = uint8_t(next() >> 24);
        GfRgb expected = start;
        // Mirrors the fill's alpha rule. Opacity 255 must keep the colour's alpha: 255 x 255 >> 8
        // is 254, so an opaque colour would be blended rather than stored.
        const int alpha = opacity == 255 ? int(colour >> 24) : (opacity * int(colour >> 24)) >> 8;
        if (alpha == 255)
            expected = colour;
        else if (alpha != 0)
            painter.blendPixel(uint8_t(alpha), &colour, &expected);
        buffer.fill(start);
        painter.fillRect(0, 0, 1, 1, colour, opacity);
        ASSERT_EQ(pixelAt(buffer, 0, 0), expected) << std::hex << colour << " " << start << " " << int(opacity);
    }
}

} // namespace

namespace {

// Rows of pixels blended in groups must end as blendPixel makes each pixel,
// marked pixels (taken pixel by pixel) and the ends of rows included.
struct GroupRow {
    const char* name;
    uint32_t markEvery; // about one pixel in this many is marked; 0: none
};

class PainterGroupBlend : public ::testing::TestWithParam<GroupRow> { };

// A linear congruential generator with a fixed start, so each run draws the same pixels and a
// failure repeats. The high bits are folded down because callers take the value modulo small
// numbers, and the raw low bits have short periods.
struct Randoms {
    uint32_t seed = 4711;
    uint32_t operator()()
    {
        seed = seed * 1103515245u + 12345u;
        return seed ^ (seed >> 15);
    }
};

// The zero test comes first, so that markEvery 0 never divides and draws no second number.
GfRgb randomPixel(Randoms& next, uint32_t markEvery)
{
    const GfRgb p = next() & ~1u;
    return markEvery != 0 && next() % markEvery == 0 ? p | 1u : p;
}

// An odd width leaves remainders after groups of four: the image test draws 51 columns, which is
// 12 groups and 3 pixels over.
constexpr int c_groupWidth = 53;
constexpr int c_groupHeight = 6;

// Writes the same random pixels to the buffer and to the returned vector, so pixel (x, y) is at y
// x c_groupWidth + x. Each scanLine is paired with unlockMemBuf before the next row is taken.
std::vector<GfRgb> fillStart(GfBuffer& buffer, Randoms& next, uint32_t markEvery)
{
    std::vector<GfRgb> start;
    for (int y = 0; y < c_groupHeight; ++y) {
        GfRgb* row = buffer.scanLine(y);
        for (int x = 0; x < c_groupWidth; ++x)
            start.push_back(row[x] = randomPixel(next, markEvery));
        buffer.unlockMemBuf();
    }
    return start;
}

TEST_P(PainterGroupBlend, FillAgreesWithBlendPixel)
{
    GfBuffer buffer(c_groupWidth, c_groupHeight);
    GfPainter painter(&buffer);
    painter.setClip({ 0, 0, c_groupWidth - 1, c_groupHeight - 1 });
    Randoms next;
    for (int n = 0; n < 200; ++n) {
        const GfRgb colour = next() & ~1u;
        const uint8_t opacity = n % 5 == 0 ? 255 : uint8_t(next() >> 24);
        std::vector<GfRgb> expected = fillStart(buffer, next, GetParam().markEvery);
        const int alpha = opacity == 255 ? int(colour >> 24) : (opacity * int(colour >> 24)) >> 8;
        // Column 1 on: the rows start off the groups' grid.
        for (int y = 0; y < c_groupHeight; ++y)
            for (int x = 1; x < c_groupWidth; ++x) {
                // blendPixel works on the copy while the buffer still holds the start pixels, so
                // both sides begin from the same words. Column 0 keeps its start value, which also
                // catches a fill that begins too early.
                GfRgb& e = expected[size_t(y) * c_groupWidth + x];
                if (alpha == 255)
                    e = colour;
                else if (alpha != 0)
                    painter.blendPixel(uint8_t(alpha), &colour, &e);
            }
        painter.fillRect(1, 0, c_groupWidth - 1, c_groupHeight, colour, opacity);
        ASSERT_EQ(pixelsOf(buffer), expected) << std::hex << colour << " " << int(opacity);
    }
}

TEST_P(PainterGroupBlend, AlphaImageAgreesWithBlendPixel)
{
    GfBuffer buffer(c_groupWidth, c_groupHeight);
    GfPainter painter(&buffer);
    painter.setClip({ 0, 0, c_groupWidth - 1, c_groupHeight - 1 });
    Randoms next;
    for (int n = 0; n < 200; ++n) {
        std::unique_ptr<GfImage> image = makeImage(c_groupWidth, c_groupHeight);
        for (int y = 0; y < c_groupHeight; ++y)
            for (int x = 0; x < c_groupWidth; ++x) {
                // Opaque and clear pixels often, as in pictures.
                GfRgb p = randomPixel(next, GetParam().markEvery);
                const uint32_t pick = next() % 4;
                // About a quarter of the pixels become opaque and a quarter clear. Bit 0 is kept,
                // so a clear pixel may still be marked and then counts as opaque.
                p = pick == 0 ? p | 0xFF000000u : pick == 1 ? p & 0x00FFFFFFu : p;
                image->setPixel(x, y, p);
            }
        image->setAlphaState(GfImage::c_alphaPending);
        std::vector<GfRgb> expected = fillStart(buffer, next, GetParam().markEvery);
        for (int y = 0; y < c_groupHeight; ++y)
            for (int x = 0; x + 2 < c_groupWidth; ++x) {
                GfRgb p = image->pixel(x, y);
                GfRgb& e = expected[size_t(y) * c_groupWidth + x + 2];
                // pixelAlpha answers 255 for a marked source pixel, so it is copied with its mark
                // whatever its alpha byte holds.
                const uint8_t a = painter.pixelAlpha(&p);
                if (a == 255)
                    e = p;
                else if (a != 0)
                    painter.blendPixel(a, &p, &e);
            }
        painter.drawImage(2, 0, image.get(), 255, 0, 0, c_groupWidth - 2, c_groupHeight);
        ASSERT_EQ(pixelsOf(buffer), expected) << n;
    }
}

// Glyph coverage: clear, full and partial bytes, at colour alphas from clear
// to opaque, rows of every length the groups of four can leave.
TEST_P(PainterGroupBlend, GlyphCoverageAgreesWithBlendPixel)
{
    GfBuffer buffer(c_groupWidth, c_groupHeight);
    GfPainter painter(&buffer);
    painter.setClip({ 0, 0, c_groupWidth - 1, c_groupHeight - 1 });
    Randoms next;
    for (int n = 0; n < 200; ++n) {
        // Widths run from 1 to 50. Drawn from column 2, the widest ends at column 51, so column 52
        // still shows a write past the end.
        const int width = 1 + n % (c_groupWidth - 3);
        const int pitch = width + int(next() % 3);
        std::vector<std::uint8_t> coverage(size_t(pitch) * c_groupHeight);
        for (std::uint8_t& c : coverage) {
            const uint32_t pick = next() % 4;
            c = pick == 0 ? 0 : pick == 1 ? 0xFF : uint8_t(next() >> 24);
        }
        const GfRgb colour = (n % 7 == 0 ? next() | 0xFF000000u : next()) & ~1u;
        std::vector<GfRgb> expected = fillStart(buffer, next, GetParam().markEvery);
        for (int y = 0; y < c_groupHeight; ++y)
            for (int x = 0; x < width; ++x) {
                GfRgb& e = expected[size_t(y) * c_groupWidth + x + 2];
                // The product tops out at 255 x 255 >> 8 = 254, so unlike a fill no glyph pixel is
                // stored outright; full coverage in an opaque colour still blends.
                const int a = (coverage[size_t(y) * pitch + x] * int(colour >> 24)) >> 8;
                if (a != 0)
                    painter.blendPixel(uint8_t(a), &colour, &e);
            }
        painter.drawGlyphBitmap(2, 0, width, c_groupHeight, pitch, coverage.data(), colour);
        ASSERT_EQ(pixelsOf(buffer), expected) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Marks, PainterGroupBlend,
    ::testing::Values(GroupRow { "NoneMarked", 0 }, GroupRow { "FewMarked", 40 }, GroupRow { "ManyMarked", 3 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST(PainterRows, CopyTakesEveryLengthAndStopsAtItsEnd)
{
    Randoms next;
    for (int n = 0; n <= 70; ++n) {
        // The copy has one word more than is asked for. The filler at index n must survive, also
        // when n is 0.
        std::vector<GfRgb> source, copy(size_t(n) + 1, 0xDEADBEEF);
        for (int i = 0; i < n; ++i)
            source.push_back(next());
        gfvec::copyRow(source.data(), copy.data(), n);
        ASSERT_EQ(std::vector<GfRgb>(copy.begin(), copy.begin() + n), source) << n;
        ASSERT_EQ(copy[size_t(n)], 0xDEADBEEF) << "wrote past " << n;
    }
}

// The plain rows (the panel's) and the wide ones (x86 with AVX2) stop at the
// same group and leave the same bits; the painter tests above hold whichever
// runs here to the pixel rules.
TEST(PainterRowBuilds, PlainAndWideAgree)
{
    // The wide functions use instructions such a processor lacks, so the test is skipped before
    // any of them is called.
    if (!gfvec::wideVectors())
        GTEST_SKIP() << "no wide vectors on this processor";
    Randoms next;
    for (int n = 0; n < 400; ++n) {
        const int width = int(next() % 45);
        const uint32_t markEvery = n % 3 == 0 ? 0 : 30;
        std::vector<GfRgb> source, start;
        for (int i = 0; i < width; ++i) {
            source.push_back(randomPixel(next, markEvery));
            start.push_back(randomPixel(next, markEvery));
        }
        const GfRgb colour = next() & ~1u;
        const uint32_t alpha = next() % 256;
        std::vector<GfRgb> plain = start, wide = start;
        // The returned stops are compared as well as the pixels. The order in which the two calls
        // run is not fixed, which does no harm because each writes its own copy of start.
        ASSERT_EQ(gfvec::blendFillRowPlain(plain.data(), width, colour, alpha),
            gfvec::blendFillRowWide(wide.data(), width, colour, alpha));
        ASSERT_EQ(plain, wide) << "fill " << n;
        // Both copies go back to the start pixels, or the second comparison would build on the
        // fill's result.
        plain = start;
        wide = start;
        ASSERT_EQ(gfvec::blendOverRowPlain(source.data(), plain.data(), width),
            gfvec::blendOverRowWide(source.data(), wide.data(), width));
        ASSERT_EQ(plain, wide) << "over " << n;
    }
}

} // namespace
