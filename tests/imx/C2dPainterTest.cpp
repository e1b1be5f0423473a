// The blitter painters on the software blitter: fills, copies and scaled
// images through the blitter give the software painter's pixels, the
// premultiplied blend primitives, the fallbacks to software, and the
// 1024-pixel tiling of scaled blits from large sources.
#include "imx/C2dPainter.h"

#include "imx/C2dFallbackCounter.h"

#include "graphics/GfPainterArea.h"
#include "imx/C2dBuffer.h"
#include "imx/C2dImage.h"
#include "imx/C2dImageFactory.h"
#include "imx/C2dInterface.h"
#include "imx/C2dOffscreenPainter.h"
#include "imx/C2dPainterTiling.h"
#include "phal/PHALKeeper.h"
#include "support/FakePhal.h"
#include "support/PainterTestSupport.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace paintertest;

// Passed as source width and height to mean the whole image.
constexpr int c_whole = GfPainterArea::c_wholeSource;
// The lowest bit of blue is the mark. It is clear in both colours, since a marked pixel would make
// the painter decline the image.
constexpr GfRgb c_red = 0xFFF02010;
constexpr GfRgb c_blue = 0xFF1020F0;

// A blitter buffer of 160 x 120 with a painter on it, under the blitter's image factory. Reference
// painters in the tests use a software buffer of the same size, so that pixels compare index by
// index.
class C2dPainterTest : public SysRootTest {
protected:
    static constexpr int c_width = 160;
    static constexpr int c_height = 120;
    // The blitter factory makes blitter images from 64 x 64 pixels on.
    static constexpr int c_side = 64;

    void SetUp() override
    {
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&m_phal);
        GfImage::setFactory(new C2dImageFactory);
        m_buffer = std::make_unique<C2dBuffer>(c_width, c_height);
        m_painter = std::make_unique<C2dPainter>(m_buffer.get());
        // Clip corners are inclusive, hence the minus one. Without a clip the painter draws
        // nothing, so a painter that a test makes itself needs one as well.
        m_painter->setClip({ 0, 0, c_width - 1, c_height - 1 });
    }
    void TearDown() override
    {
        // The painter points to the buffer and goes first; the factory is deleted after both.
        m_painter.reset();
        m_buffer.reset();
        GfImage::setFactory(nullptr); // deletes the blitter factory
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
    }

    // c_side x c_side in 2 x 2 blocks of 32 x 32 pixels, unmarked as every
    // decoded image.
    static std::unique_ptr<GfImage> blocks()
    {
        // The index is row x 2 + column of the block: pixel (40, 10) gives 0 x 2 + 1, the second
        // colour.
        const GfRgb colours[4] = { 0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0 };
        std::unique_ptr<GfImage> image = makeImage(c_side, c_side);
        for (int y = 0; y < c_side; ++y)
            for (int x = 0; x < c_side; ++x)
                image->setPixel(x, y, colours[(y / 32) * 2 + x / 32]);
        // After pixels are set one by one the alpha state is put back to pending, as after
        // decoding, so that it is worked out from the pixels.
        image->setAlphaState(GfImage::c_alphaPending);
        return prepared(std::move(image));
    }
    // A blitter image whose surface holds its pixels.
    static std::unique_ptr<GfImage> prepared(std::unique_ptr<GfImage> image)
    {
        // Catches an image that fell back to software, for which a test would pass without using
        // the blitter.
        EXPECT_NE(dynamic_cast<C2dImage*>(image.get()), nullptr);
        image->prepare(true);
        EXPECT_TRUE(image->isPrepared());
        return image;
    }
    // width x height, the left half red and the right half blue.
    static std::unique_ptr<GfImage> halves(int width, int height)
    {
        // Filled blue first, then the columns below width / 2 are painted red. At a width of 1500
        // the border lies between columns 749 and 750, which is also where a split into two pieces
        // falls.
        std::unique_ptr<GfImage> image = makeImage(width, height, c_blue);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width / 2; ++x)
                image->setPixel(x, y, c_red);
        image->setAlphaState(GfImage::c_alphaPending);
        return prepared(std::move(image));
    }
    GfRgb at(int x, int y) { return pixelAt(*m_buffer, x, y); }

    FakePhal m_phal;
    PHAL* m_previousPhal = nullptr;
    std::unique_ptr<C2dBuffer> m_buffer;
    std::unique_ptr<C2dPainter> m_painter;
};

TEST_F(C2dPainterTest, APainterWhoseClipWasNeverSetDrawsNothing)
{
    // A second painter on the same buffer, left without a clip; the fixture's own painter has one.
    C2dPainter painter(m_buffer.get());
    painter.fillRect(0, 0, c_width, c_height, c_red, 255);
    std::unique_ptr<GfImage> image = prepared(makeImage(c_side, c_side, c_red));
    painter.drawImage(0, 0, image.get(), 255, 0, 0, c_whole, c_whole);
    painter.drawScaleImage(0, 0, image.get(), 255, 256, 256, 0, 0, c_whole, c_whole);
    // Opaque black is what a new buffer holds, so none of the three draws reached it.
    EXPECT_EQ(at(0, 0), 0xFF000000u);
}

// A fill colour, whether grey is on, and the word expected in the buffer.
struct FillRow {
    const char* name;
    GfRgb colour;
    bool grey;
    GfRgb expected; // over transparent black
};

class C2dPainterFill : public C2dPainterTest, public ::testing::WithParamInterface<FillRow> { };

TEST_P(C2dPainterFill, FillsPremultipliedThroughTheBlitter)
{
    const FillRow& row = GetParam();
    // Over transparent black nothing of the destination shines through, so the result is the
    // premultiplied colour itself.
    m_buffer->fill(0);
    m_painter->setGrey(row.grey);
    // The rectangle gives inclusive corners: (5, 6) is its last pixel and (6, 6) lies just
    // outside.
    m_painter->fillRect(GfRect { 2, 3, 5, 6 }, row.colour, 255);
    EXPECT_EQ(at(2, 3), row.expected) << std::hex << at(2, 3);
    EXPECT_EQ(at(5, 6), row.expected);
    EXPECT_EQ(at(6, 6), 0u);
}

// Alpha 128 brings red 255 to 127 = 0x7F. The marked colour is stored in its premultiplied form
// with the lowest bit still set: 0x80FF0001 becomes 0x807F0001.
INSTANTIATE_TEST_SUITE_P(Rows, C2dPainterFill,
    ::testing::Values(FillRow { "TranslucentRedBySourceOver", 0x80FF0000, false, 0x807F0000 },
        FillRow { "GreyedThenPremultiplied", 0x80FF0000, true, 0x802B2B2A },
        FillRow { "OpaqueIsStored", 0xFF102030, false, 0xFF102030 },
        FillRow { "MarkedIsStoredKeepingItsMark", 0x80FF0001, false, 0x807F0001 }),
    [](const auto& info) { return std::string(info.param.name); });

class C2dPainterBlend : public C2dPainterTest, public ::testing::WithParamInterface<BlendRow> { };

TEST_P(C2dPainterBlend, GivesTheWord)
{
    const BlendRow& row = GetParam();
    GfRgb dst = row.dst;
    // The source is straight and the result premultiplied; the alpha argument comes on top of the
    // pixel, as the rows show.
    m_painter->blendPixel(row.alpha, &row.src, &dst);
    EXPECT_EQ(dst, row.expected) << std::hex << dst;
}

// Over an opaque pixel each channel moves by difference x alpha >> 8: red 0 + (255 x 128 >> 8) =
// 0x7F, blue 254 - 127 = 127, stored as 0x7E with the mark clear. Over a transparent pixel the
// source is scaled: 0xFF, 0x80, 0x40 give 0x7F, 0x40, 0x20. In the last row alpha 100 drops to 99,
// and 200 x 99 >> 8 = 77 = 0x4D.
INSTANTIATE_TEST_SUITE_P(Rows, C2dPainterBlend,
    ::testing::Values(BlendRow { "MarkedOpaqueSourceAtFullAlphaIsCopied", 255, 0xFF123457, 0xFF000000, 0xFF123457 },
        BlendRow { "MarkedTranslucentSourceKeepsItsMark", 255, 0x80FF0001, 0xFF000000, 0x807F0001 },
        BlendRow { "OpaqueDestinationMovesEachChannel", 128, 0xFFFF0000, 0xFF0000FE, 0xFF7F007E },
        BlendRow { "TransparentDestinationTakesThePremultipliedSource", 128, 0xFFFF8040, 0x00000000, 0x807F4020 },
        BlendRow { "AlphaZeroOntoAlpha100Gives99", 0, 0xFFFFFFFE, 0x64C8C8C8, 0x634D4D4D }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(C2dPainterTest, TheSpecialBlendsAreTheBaseSlots)
{
    const GfRgb src = 0xFFFFFFFE;
    GfRgb viaBase = 0x64C8C8C8;
    GfRgb direct = viaBase;
    // The cast calls through the base class, as shared drawing code does, and must reach the same
    // blend as the painter's own method called directly.
    static_cast<GfPainter*>(m_painter.get())->blendOntoMarked(0, &src, &viaBase);
    m_painter->blendTranslucent(0, &src, &direct);
    EXPECT_EQ(viaBase, direct);
}

// The same drawing through the blitter painter and through the software
// painter onto opaque buffers: every pixel the same.
TEST_F(C2dPainterTest, BlitterAndSoftwareGiveTheSamePixels)
{
    GfBuffer software(c_width, c_height);
    GfPainter reference(&software);
    reference.setClip({ 0, 0, c_width - 1, c_height - 1 });

    std::unique_ptr<GfImage> squares = blocks();
    std::unique_ptr<GfImage> opaque = prepared(makeImage(c_side, c_side, 0xFF336698));
    // Alpha 0 and 255 only: the premultiplied blit and the software blend agree.
    std::unique_ptr<GfImage> cutOut = makeImage(c_side, c_side, 0);
    // Sets every third pixel, shifted by one column from row to row, so opaque and clear pixels
    // alternate in both directions. The blue of 0x7E is even and leaves the pixels unmarked.
    for (int y = 0; y < c_side; ++y)
        for (int x = (y % 3); x < c_side; x += 3)
            cutOut->setPixel(x, y, 0xFF000000 | GfRgb(x * 4) << 16 | GfRgb(y * 4) << 8 | 0x7E);
    cutOut->setAlphaState(GfImage::c_alphaPending);
    cutOut = prepared(std::move(cutOut));
    // Two pixels are far too few for a blitter image, and they are marked, so this picture takes
    // the software path inside the blitter painter.
    std::unique_ptr<GfImage> marked = makeImage(2, { 0xFF00FF01, 0x80FF0001 });
    const uint8_t coverage[] = { 0, 64, 128, 255, 255, 128, 64, 0 };

    // Blitted and declined draws are mixed on one buffer in one order, so the blitter and the CPU
    // must see each other's results as well.
    for (GfPainter* painter : { static_cast<GfPainter*>(m_painter.get()), &reference }) {
        painter->fillRect(0, 0, c_width, c_height, 0xFF204060, 255);
        painter->fillRect(3, 3, 10, 4, 0xFFF0E0D0, 255);
        painter->fillRect(150, 110, 20, 20, 0xFF00FF01, 255); // marked, cut by the clip
        // Starts two pixels left of the buffer; the blit has to begin at source column 2.
        painter->drawImage(-2, 8, opaque.get(), 255, 0, 0, c_whole, c_whole);
        painter->drawImage(70, 8, cutOut.get(), 255, 0, 0, c_whole, c_whole);
        painter->drawImage(140, 8, marked.get(), 255, 0, 0, c_whole, c_whole);
        // A scale of 256 is the original size: 64 rows from 56 on end exactly at the last row,
        // 119.
        painter->drawScaleImage(0, 56, squares.get(), 255, 256, 256, 0, 0, c_whole, c_whole);
        painter->drawScaleImage(70, 80, squares.get(), 255, 128, 128, 0, 0, c_whole, c_whole);
        // The source corners are inclusive: 16 x 32 pixels at half size give 8 x 16. The part
        // begins inside the image, so a source offset that was ignored would show the wrong
        // columns.
        painter->drawScaleImage(110, 80, squares.get(), 255, 128, 128, GfRect { 16, 0, 31, 31 });
        painter->drawGlyphBitmap(140, 20, 4, 2, 4, coverage, 0xFFFFFFFE);
        // Grey makes the blitter decline the copy, while a fill stays with the blitter and has its
        // colour greyed.
        painter->setGrey(true);
        painter->drawImage(140, 30, opaque.get(), 255, 0, 0, 16, 16);
        painter->fillRect(140, 50, 4, 4, 0xFF80C040, 255);
        painter->setGrey(false);
    }
    const std::vector<GfRgb> blitted = pixelsOf(*m_buffer);
    const std::vector<GfRgb> drawn = pixelsOf(software);
    for (size_t i = 0; i < drawn.size(); ++i)
        ASSERT_EQ(blitted[i], drawn[i]) << "at " << i % c_width << "," << i / c_width << std::hex << " " << blitted[i]
                                        << " " << drawn[i];
    // First and last pixel of the 32 x 32 copy at (70, 80), compared with the block colours
    // themselves, so that two painters that are wrong in the same way do not pass.
    EXPECT_EQ(at(70, 80), 0xFF102030u); // the half-size blocks
    EXPECT_EQ(at(101, 111), 0xFFA0B0C0u);
}

// The blitter weighs by alpha / 255, the software by (alpha x 255) >> 8 / 256.
TEST_F(C2dPainterTest, TranslucentBlitsDifferFromSoftwareOnlyByRounding)
{
    GfBuffer software(c_width, c_height);
    GfPainter reference(&software);
    reference.setClip({ 0, 0, c_width - 1, c_height - 1 });
    std::unique_ptr<GfImage> glass = prepared(makeImage(c_side, c_side, 0x80FFFFFE));
    for (GfPainter* painter : { static_cast<GfPainter*>(m_painter.get()), &reference }) {
        painter->fillRect(0, 0, c_width, c_height, 0xFF204060, 255);
        // For alpha 128 the software weighs by (128 x 255) >> 8 = 127 of 256, about 0.496, and the
        // blitter by 128 / 255, about 0.502. A few such steps stay within the two units allowed
        // per channel.
        painter->fillRect(0, 0, 10, 10, 0x80F0E0D0, 255);
        painter->fillRect(10, 0, 10, 10, 0xFFF0E0D0, 100);
        painter->drawImage(20, 0, glass.get(), 255, 0, 0, c_whole, c_whole);
        painter->drawImage(90, 0, glass.get(), 100, 0, 0, c_whole, c_whole);
    }
    const std::vector<GfRgb> blitted = pixelsOf(*m_buffer);
    const std::vector<GfRgb> drawn = pixelsOf(software);
    // Compares each of the four bytes separately: a difference in one channel of a whole word
    // would otherwise look huge.
    for (size_t i = 0; i < drawn.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            ASSERT_LE(std::abs(int((blitted[i] >> shift) & 0xFF) - int((drawn[i] >> shift) & 0xFF)), 2)
                << i << std::hex << " " << blitted[i] << " " << drawn[i];
}

TEST_F(C2dPainterTest, AnImageWhoseSurfaceIsStaleIsDrawnInSoftwareAndPreparedForScaling)
{
    std::unique_ptr<GfImage> image = prepared(makeImage(c_side, c_side, c_blue));
    // The surface still holds blue. Red on the screen therefore proves that the copy was drawn
    // from the CPU-side pixels.
    image->fill(c_red); // the surface is stale now
    ASSERT_FALSE(image->isPrepared());
    m_painter->drawImage(0, 0, image.get(), 255, 0, 0, c_whole, c_whole);
    EXPECT_EQ(at(63, 63), c_red);
    // A plain copy does not prepare the image and leaves the conversion to others; the scaled copy
    // below prepares it on the spot and then blits.
    EXPECT_FALSE(image->isPrepared());
    m_painter->drawScaleImage(70, 0, image.get(), 255, 128, 128, 0, 0, c_whole, c_whole);
    EXPECT_TRUE(image->isPrepared());
    EXPECT_EQ(at(101, 31), c_red);
}

// Counts what the painter hands to software, by reason, while it is made.
class RecordingCounter : public C2dFallbackCounter {
public:
    RecordingCounter()
        : m_previous(C2dFallbackCounter::set(this))
    {
    }
    ~RecordingCounter() override { C2dFallbackCounter::set(m_previous); }
    void count(C2dDecline reason) override { ++counts[static_cast<size_t>(reason)]; }

    // Indexed by the reason's numeric value.
    std::array<int, c_c2dDeclineCount> counts {};

private:
    C2dFallbackCounter* m_previous;
};

// What a fallback row draws on.
enum class Target {
    Blitter, // the fixture's blitter buffer
    Plain, // a buffer without a blitter surface
    Undrawable, // a blitter surface in a format the blitter does not draw on
};

// The draw runs twice, once on a software reference and once on the painter under test. It must
// therefore set up whatever it uses by itself and depend on nothing the first run left behind.
struct FallbackRow {
    const char* name;
    Target target;
    std::function<void(GfPainter&)> draw;
    C2dDecline counted; // None: nothing is counted
};

class C2dPainterFallback : public C2dPainterTest, public ::testing::WithParamInterface<FallbackRow> { };

// A declined draw is drawn by the software painter, pixel for pixel, and
// counted once by its reason; a draw the blitter takes is not counted.
TEST_P(C2dPainterFallback, IsSoftwaresAndCountedByItsReason)
{
    const FallbackRow& row = GetParam();
    // Backs the undrawable buffer's surface. It is declared first and so destroyed last, after the
    // buffer that uses it.
    std::vector<GfRgb> memory(size_t(c_width) * c_height, 0xFF204060);
    GfBuffer plain(c_width, c_height);
    C2dBuffer undrawable(C2dSurfaceDef { C2D_COLOR_RGBA8888, uint32_t(c_width), uint32_t(c_height),
                             uint32_t(c_width) * 4, nullptr, memory.data(), 1 },
        c_width, c_height);
    // With a surface present the draw passes the check for one and fails in the blitter, which
    // makes the reason BlitterError and not Surface.
    ASSERT_TRUE(undrawable.hasSurface());
    GfBuffer* target = row.target == Target::Blitter ? static_cast<GfBuffer*>(m_buffer.get())
        : row.target == Target::Plain                ? &plain
                                                     : &undrawable;
    // All targets start from the same opaque colour as the reference, so pixels outside the draw
    // compare equal too.
    target->fill(0xFF204060);
    GfBuffer software(c_width, c_height);
    software.fill(0xFF204060);
    GfPainter reference(&software);
    reference.setClip({ 0, 0, c_width - 1, c_height - 1 });
    row.draw(reference);

    C2dPainter painter(target);
    painter.setClip({ 0, 0, c_width - 1, c_height - 1 });
    // Installed after the reference has been drawn and just before the draw under test, so the
    // counts belong to that draw alone.
    RecordingCounter counter;
    row.draw(painter);

    std::array<int, c_c2dDeclineCount> expected {};
    if (row.counted != C2dDecline::None)
        expected[static_cast<size_t>(row.counted)] = 1;
    // The whole array is compared: a second count for the same draw fails, and so does one under
    // another reason.
    EXPECT_EQ(counter.counts, expected);
    const std::vector<GfRgb> drawn = pixelsOf(software);
    const std::vector<GfRgb> painted = pixelsOf(*target);
    for (size_t i = 0; i < drawn.size(); ++i)
        ASSERT_EQ(painted[i], drawn[i]) << "at " << i % c_width << "," << i / c_width << std::hex << " " << painted[i]
                                        << " " << drawn[i];
}

// An opacity together with the kinds of source and destination pixels it is tried on.
struct ImageRowCase {
    const char* name;
    uint8_t opacity;
    bool alpha; // the image has pixels that are not opaque
    bool opaqueBelow = false; // every destination pixel opaque and unmarked
};

class C2dPainterImageRows : public C2dPainterTest, public ::testing::WithParamInterface<ImageRowCase> { };

// A declined image drawn by the software painter onto the blitter's buffer
// blends as its pixel primitives do one pixel at a time: over groups of eight
// opaque, clear, marked and mixed pixels, on destinations opaque, translucent
// and marked (or opaque throughout, where whole runs of groups are blended
// at once), rows not a multiple of eight long.
TEST_P(C2dPainterImageRows, BlendAsThePixelPrimitives)
{
    const ImageRowCase& row = GetParam();
    // 157 is 19 groups of eight and 5 pixels over, so the tail of a row is tested as well. From
    // column 2 the rows end at 158, inside the buffer's 160.
    constexpr int width = 157;
    constexpr int height = 23;
    // A fixed seed repeats the same pixels on each run, so a failure can be reproduced.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps and are dropped, which leaves
        // 24 usable bits.
        return seed >> 8;
    };
    // Each group of eight the same kind: opaque, clear, marked or any
    // (marked only where said so, as decoded pictures are).
    auto pixel = [&](int x, uint32_t kind) -> GfRgb {
        // One draw fills the colour channels, the low byte of the other becomes the alpha, and the
        // mark is cleared until a kind sets it.
        const GfRgb p = (next() | (next() << 24)) & ~1u;
        // The row number shifts the pattern: group 0 is opaque in row 0, clear in row 1 and marked
        // in row 2.
        switch ((kind + unsigned(x) / 8) % 4) {
        case 0:
            return p | 0xFF000000u;
        case 1:
            return row.alpha ? 0u : p | 0xFF000000u;
        case 2:
            return row.alpha ? p | 1u : p | 0xFF000001u;
        default:
            return row.alpha ? p : p | 0xFF000000u;
        }
    };
    std::unique_ptr<GfImage> image = makeImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->setPixel(x, y, pixel(x, uint32_t(y)));
    image->setAlphaState(GfImage::c_alphaPending);
    // The state was left pending, so this confirms that the random pixels are of the sort the row
    // claims before the result is judged by it.
    ASSERT_EQ(image->hasAlpha(), row.alpha);
    const std::vector<GfRgb> source = pixelsOf(*image);
    m_buffer->fill(0);
    for (int y = 0; y < c_height; ++y) {
        GfRgb* line = m_buffer->scanLine(y);
        for (int x = 0; x < c_width; ++x) {
            const GfRgb p = (next() | (next() << 24)) & ~1u;
            // The destination repeats after three groups and the source after four, so their
            // combinations all meet. Drawing at column 2 also puts the source groups out of step
            // with the destination groups.
            const uint32_t kind = (unsigned(y) + unsigned(x) / 8) % 3;
            line[x] = kind == 0 || row.opaqueBelow ? p | 0xFF000000u : kind == 1 ? p : p | 1u;
        }
        m_buffer->unlockMemBuf();
    }
    // The expectation starts as a copy of the background and is blended in plain memory, one pixel
    // at a time, before the painter touches the buffer.
    std::vector<GfRgb> expected = pixelsOf(*m_buffer);
    const int left = 2;
    const int top = 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const GfRgb p = source[size_t(y) * width + size_t(x)];
            GfRgb& d = expected[size_t(top + y) * c_width + size_t(left + x)];
            const uint8_t own = m_painter->pixelAlpha(&p);
            // At full opacity the pixel's own alpha counts. At 128 an own alpha of 255 gives (128
            // x 255) >> 8 = 127, whereas an image without alpha uses 128 itself, which differs by
            // one.
            const int a = row.opacity == 255 ? own : row.alpha ? (row.opacity * own) >> 8 : row.opacity;
            // Full coverage stores the source word as it is, the mark included; at 0 the
            // destination stays untouched.
            if (row.opacity == 255 && a == 255)
                d = p;
            else if (a != 0)
                m_painter->blendPixel(uint8_t(a), &p, &d);
        }

    RecordingCounter counter;
    m_painter->drawImage(left, top, image.get(), row.opacity, 0, 0, c_whole, c_whole);
    // The image has 157 x 23 x 4 = 14444 bytes, less than a blitter surface needs, so it is a
    // plain image. One count proves that the software painter drew it, the code whose result is
    // compared here.
    ASSERT_EQ(std::accumulate(counter.counts.begin(), counter.counts.end(), 0), 1) << "not drawn by the software";
    const std::vector<GfRgb> painted = pixelsOf(*m_buffer);
    for (size_t i = 0; i < painted.size(); ++i)
        ASSERT_EQ(painted[i], expected[i])
            << "at " << i % c_width << "," << i / c_width << std::hex << " " << painted[i] << " " << expected[i];
}

INSTANTIATE_TEST_SUITE_P(Rows, C2dPainterImageRows,
    ::testing::Values(ImageRowCase { "OwnAlphaAtFullOpacity", 255, true },
        ImageRowCase { "OwnAlphaAtHalfOpacity", 128, true }, ImageRowCase { "OpaqueAtHalfOpacity", 128, false },
        ImageRowCase { "OwnAlphaOverOpaqueAtFullOpacity", 255, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

std::shared_ptr<GfImage> shared(std::unique_ptr<GfImage> image)
{
    return std::shared_ptr<GfImage>(std::move(image));
}

// A blitter image whose surface holds its pixels, or, stale, whose pixels
// changed after.
std::shared_ptr<GfImage> blitterImage(GfRgb colour, bool stale = false)
{
    // A stale image is prepared as black and then filled, so its surface and its pixels differ
    // visibly: a blit from the old surface would leave black where the reference has the colour.
    std::unique_ptr<GfImage> image = makeImage(64, 64, stale ? 0xFF000000 : colour);
    image->prepare(true);
    if (stale)
        image->fill(colour);
    return shared(std::move(image));
}

// Takes a function that makes the image and not the image itself. The rows are built before any
// fixture has run, when the blitter factory is not yet installed, so the image has to be made
// while drawing.
FallbackRow copyOf(const char* name, std::function<std::shared_ptr<GfImage>()> make, C2dDecline counted,
    bool grey = false, Target target = Target::Blitter)
{
    return { name, target,
        [make, grey](GfPainter& painter) {
            std::shared_ptr<GfImage> image = make();
            painter.setGrey(grey);
            painter.drawImage(10, 8, image.get(), 255, 0, 0, c_whole, c_whole);
        },
        counted };
}

// The same for scaled copies, with one factor for both directions: 128 halves a 64 x 64 image to
// 32 x 32, and 512 doubles a 16 x 16 one.
FallbackRow scaledCopyOf(const char* name, std::function<std::shared_ptr<GfImage>()> make, GfFixed scale,
    C2dDecline counted, bool grey = false)
{
    return { name, Target::Blitter,
        [make, scale, grey](GfPainter& painter) {
            std::shared_ptr<GfImage> image = make();
            painter.setGrey(grey);
            painter.drawScaleImage(4, 6, image.get(), 255, scale, scale, 0, 0, c_whole, c_whole);
        },
        counted };
}

// An opaque fill gives the same pixels by blit and by software, so the exact comparison holds for
// the row that the blitter takes too.
FallbackRow fillOn(const char* name, Target target, C2dDecline counted)
{
    return { name, target, [](GfPainter& painter) { painter.fillRect(3, 5, 40, 30, 0xFFF0E0D0, 255); }, counted };
}

// In a row for one reason the other conditions are kept favourable, so the count can fall under
// that reason alone. Images of 16 x 16 are too small for the blitter factory and come out plain,
// and 0xFF00FF01 has its mark bit set. The factor 65537 is one step past 256 times.
INSTANTIATE_TEST_SUITE_P(Rows, C2dPainterFallback,
    ::testing::Values(copyOf(
                          "ACopyTheBlitterTakes", [] { return blitterImage(0xFF336698); }, C2dDecline::None),
        copyOf(
            "MarkedImage", [] { return blitterImage(0xFF00FF01); }, C2dDecline::Marks),
        copyOf(
            "PlainImage", [] { return shared(makeImage(16, 16, 0xFF336698)); }, C2dDecline::ImageClass),
        copyOf(
            "Grey", [] { return blitterImage(0xFF336698); }, C2dDecline::Grey, true),
        copyOf(
            "StaleSurface", [] { return blitterImage(0xFF336698, true); }, C2dDecline::NotPrepared),
        copyOf(
            "CopyOntoABufferWithoutSurface", [] { return blitterImage(0xFF336698); }, C2dDecline::Surface, false,
            Target::Plain),
        copyOf(
            "CopyTheBlitterFails", [] { return blitterImage(0xFF336698); }, C2dDecline::BlitterError, false,
            Target::Undrawable),
        scaledCopyOf(
            "AScaledCopyTheBlitterTakes", [] { return blitterImage(0xFF336698); }, 128, C2dDecline::None),
        scaledCopyOf(
            "MarkedScaledImage", [] { return blitterImage(0xFF00FF01); }, 128, C2dDecline::Marks),
        scaledCopyOf(
            "PlainScaledImage", [] { return shared(makeImage(16, 16, 0xFF336698)); }, 512, C2dDecline::ImageClass),
        scaledCopyOf(
            "GreyScaled", [] { return blitterImage(0xFF336698); }, 128, C2dDecline::Grey, true),
        scaledCopyOf(
            "StaleSurfaceIsPreparedAndBlitted", [] { return blitterImage(0xFF336698, true); }, 128, C2dDecline::None),
        scaledCopyOf(
            "EnlargedBeyond256Times", [] { return blitterImage(0xFF336698); }, 65537, C2dDecline::Scale),
        fillOn("AFillTheBlitterTakes", Target::Blitter, C2dDecline::None),
        fillOn("FillOfABufferWithoutSurface", Target::Plain, C2dDecline::Surface),
        fillOn("FillTheBlitterFails", Target::Undrawable, C2dDecline::BlitterError)),
    [](const auto& info) { return std::string(info.param.name); });

// A source size and the number of temporary surfaces its scaled blit creates, one per piece and
// none when the image fits.
struct TileRow {
    const char* name;
    int width, height;
    uint32_t temporaries;
};

class C2dPainterTiling : public C2dPainterTest, public ::testing::WithParamInterface<TileRow> { };

// Scaled by 6/256, each source half lands on its own half of the destination.
TEST_P(C2dPainterTiling, LargeSourcesAreScaledInPieces)
{
    const TileRow& row = GetParam();
    std::unique_ptr<GfImage> image = halves(row.width, row.height);
    C2dInterface* c2d = C2dInterface::getInstance();
    // Read after the source image has been made, so that its own surface is not counted among the
    // temporaries.
    const uint32_t allocations = c2d->getTotalAllocations();
    const uint32_t surfaces = c2d->getSurfacesAllocated();
    m_painter->drawScaleImage(0, 0, image.get(), 255, 6, 6, 0, 0, c_whole, c_whole);
    EXPECT_EQ(c2d->getTotalAllocations() - allocations, row.temporaries);
    // The temporaries are gone when the draw returns.
    EXPECT_EQ(c2d->getSurfacesAllocated(), surfaces);
    // The painted size is rounded down: 1500 x 6 >> 8 = 35 and 800 x 6 >> 8 = 18.
    const int width = (row.width * 6) >> 8;
    const int height = (row.height * 6) >> 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(at(x, y), x < width / 2 ? c_red : c_blue) << x << "," << y;
    // The first column and the first row past the image must still be black, so no piece was drawn
    // too large.
    EXPECT_EQ(at(width, 0), 0xFF000000u);
    EXPECT_EQ(at(0, height), 0xFF000000u);
}

INSTANTIATE_TEST_SUITE_P(Rows, C2dPainterTiling,
    ::testing::Values(TileRow { "FitsInOneBlit", 1024, 1024, 0 }, TileRow { "WideInTwoPiecesSideBySide", 1500, 800, 2 },
        TileRow { "HighInTwoPiecesOneAboveTheOther", 800, 1500, 2 }, TileRow { "BothInFourPieces", 1500, 1500, 4 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(C2dPainterTest, SoftwareDrawingIntoABlitterImageMakesItsSurfaceStale)
{
    std::unique_ptr<GfImage> image = prepared(makeImage(c_side, c_side, c_blue));
    // The factory is a temporary and is gone after this statement; the painter it made does not
    // need it.
    std::unique_ptr<GfOffscreenPainter> offscreen(C2dOffscreenPainterFactory().create(image.get()));
    offscreen->drawLine(0, 0, c_side - 1, 0, c_red);
    // The line went into the CPU-side pixels, so the surface has to count as stale, or the next
    // copy would blit the image without it.
    EXPECT_FALSE(image->isPrepared());
    m_painter->drawImage(0, 0, image.get(), 255, 0, 0, c_whole, c_whole);
    EXPECT_EQ(at(5, 0), c_red);
    EXPECT_EQ(at(5, 1), c_blue);
}

// One count serves both directions and follows the longer side, in steps of 1024 rounded up: 2048
// gives 2, 3000 gives 3, and 1500 x 10 gives 2 in spite of its few rows.
TEST(C2dPainterTiles, HalvesUpToTwiceTheLimitAndMorePiecesBeyond)
{
    EXPECT_EQ(c2dtiling::pieceCount(1024, 1024), 1);
    EXPECT_EQ(c2dtiling::pieceCount(1500, 1500), 2);
    EXPECT_EQ(c2dtiling::pieceCount(1500, 10), 2);
    EXPECT_EQ(c2dtiling::pieceCount(2048, 2048), 2);
    EXPECT_EQ(c2dtiling::pieceCount(3000, 3000), 3);
}

TEST_F(C2dPainterTest, OffscreenScaledCopyBetweenBlitterImagesIsBlittedAndTiled)
{
    std::unique_ptr<GfOffscreenPainterFactory> factory(new C2dOffscreenPainterFactory);
    std::unique_ptr<GfImage> target = prepared(makeImage(c_side, c_side, 0xFF000000));
    std::unique_ptr<GfOffscreenPainter> painter(factory->create(target.get()));
    ASSERT_NE(dynamic_cast<C2dOffscreenPainter*>(painter.get()), nullptr);
    std::unique_ptr<GfImage> source = halves(1500, 800);
    C2dInterface* c2d = C2dInterface::getInstance();
    const uint32_t allocations = c2d->getTotalAllocations();
    painter->copyScaleImage(2, 1, source.get(), 6, 6, 0, 0, c_whole, c_whole);
    EXPECT_EQ(c2d->getTotalAllocations() - allocations, 2u);
    // The target's surface is current straight after the blit, and the checks below read its
    // CPU-side pixels: both copies must hold the result.
    EXPECT_TRUE(target->isPrepared());
    EXPECT_EQ(target->pixel(2, 1), c_red);
    // The copy covers 35 x 18 pixels from (2, 1), so row 18 is its last. The left piece fills
    // columns 0 to 16 of it, column 17 is the first blue one, and column 35 is already outside.
    EXPECT_EQ(target->pixel(2 + 16, 18), c_red);
    EXPECT_EQ(target->pixel(2 + 17, 18), c_blue);
    EXPECT_EQ(target->pixel(2 + 34, 1), c_blue);
    EXPECT_EQ(target->pixel(2 + 35, 1), 0xFF000000u);
    EXPECT_EQ(target->pixel(0, 0), 0xFF000000u);
}

TEST_F(C2dPainterTest, OffscreenScaledCopyIntoAPlainImageIsSoftware)
{
    std::unique_ptr<GfImageFactory> plain(new GfImageFactory);
    // Made by a software factory, so the target has no surface and the copy cannot be blitted
    // although the source could be.
    std::unique_ptr<GfImage> target(plain->create(16, 16, 32, false, GfString("t"), 0, 0, 0, 0));
    target->fill(0xFF000000);
    C2dOffscreenPainter painter(target.get());
    std::unique_ptr<GfImage> source = prepared(makeImage(c_side, c_side, 0x40FFFFFE));
    // 32 / 256 is an eighth: 64 x 64 pixels become 8 x 8, so (7, 7) is the last pixel written and
    // (8, 8) keeps the black.
    painter.copyScaleImage(0, 0, source.get(), 32, 32, 0, 0, c_whole, c_whole);
    // Premultiplied at alpha 0x40, the channels would have dropped to about 0x3F.
    EXPECT_EQ(target->pixel(7, 7), 0x40FFFFFEu); // straight alpha: not the surface's premultiplied pixels
    EXPECT_EQ(target->pixel(8, 8), 0xFF000000u);
}

} // namespace
