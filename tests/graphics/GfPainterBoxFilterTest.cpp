// The area-averaging filter's rows: averageRow, with its windows of four
// source pixels and its reciprocal of the area, against average pixel by
// pixel; and the software painter's scaled images against the one-pixel rule
// (the averaged pixel stored or blended as the painter blends one pixel).
#include "graphics/GfPainterBoxFilter.h"

#include "graphics/GfPainter.h"
#include "graphics/GfPainterArea.h"
#include "support/PainterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace paintertest;

struct Randoms {
    uint32_t seed = 1234567;
    uint32_t operator()()
    {
        seed = seed * 1103515245u + 12345u;
        return seed ^ (seed >> 15);
    }
};

// Pixels of every kind: opaque, clear, translucent, marked (blue bit 0).
GfRgb randomPixel(Randoms& next)
{
    const GfRgb p = next();
    const uint32_t pick = next() % 4;
    return pick == 0 ? p | 0xFF000000u : pick == 1 ? p & 0x00FFFFFFu : p;
}

TEST(BoxFilterReciprocal, DividesExactlyAtEveryAreaUpToTheLimit)
{
    // An area is at least 256 (one whole source pixel), and every sum below it.
    for (int64_t area = 256; area <= GfPainterBoxFilter::c_maxWindowArea; ++area) {
        const uint64_t reciprocal = GfPainterBoxFilter::areaReciprocal(area);
        for (uint64_t sum = 0; sum < uint64_t(area); ++sum)
            ASSERT_EQ((sum * reciprocal) >> GfPainterBoxFilter::c_reciprocalShift, sum * 256 / uint64_t(area))
                << sum << " / " << area;
    }
}

struct FilterRow {
    const char* name;
    GfFixed scaleX, scaleY;
    int sourceWidth, sourceHeight;
    int srcX, srcY; // scaled origin
    int stridePad; // bytes past each source row
    int pastEdge = 0; // columns asked for past the scaled width
};

class BoxFilterRows : public ::testing::TestWithParam<FilterRow> { };

// Every row of the scaled area, whole and from an odd column on, with and
// without alpha.
TEST_P(BoxFilterRows, AgreeWithThePixelAverage)
{
    const FilterRow& row = GetParam();
    const int stride = row.sourceWidth * 4 + row.stridePad;
    Randoms next;
    // Nothing past the last pixel, so that a read beyond it is caught.
    std::vector<unsigned char> bytes(size_t(row.sourceHeight - 1) * size_t(stride) + size_t(row.sourceWidth) * 4);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const GfRgb p = randomPixel(next);
        std::memcpy(&bytes[i], &p, sizeof p);
    }
    const unsigned char* pixels = bytes.data();
    const int width = GfPainterBoxFilter::scaledLength(row.sourceWidth, row.scaleX) - row.srcX + row.pastEdge;
    const int height = GfPainterBoxFilter::scaledLength(row.sourceHeight, row.scaleY) - row.srcY;
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    GfPainterBoxFilter filter;
    ASSERT_TRUE(
        filter.setup(row.scaleX, row.scaleY, row.srcX, row.srcY, width, height, row.sourceWidth, row.sourceHeight));
    for (const bool withAlpha : { false, true })
        for (int j = 0; j < height; ++j)
            for (const int from : { 0, width / 3 | 1 }) {
                const int count = width - from;
                if (count <= 0)
                    continue;
                std::vector<GfRgb> out(size_t(count) + 1, 0xDEADBEEF);
                filter.averageRow(pixels, stride, j, from, count, withAlpha, out.data());
                for (int k = 0; k < count; ++k)
                    ASSERT_EQ(out[size_t(k)], filter.average(pixels, stride, from + k, j, withAlpha))
                        << std::hex << "row " << std::dec << j << " column " << from + k << " alpha " << withAlpha;
                ASSERT_EQ(out[size_t(count)], 0xDEADBEEF) << "wrote past the row " << j;
            }
}

INSTANTIATE_TEST_SUITE_P(Rows, BoxFilterRows,
    ::testing::Values(FilterRow { "ThreeQuartersOfAnOddSource", 192, 192, 37, 23, 0, 0, 0 },
        FilterRow { "HalfWithPaddedRows", 128, 128, 40, 20, 0, 0, 12 },
        FilterRow { "TwoThirdsFromAScaledOrigin", 171, 171, 45, 30, 5, 3, 4 },
        FilterRow { "OneThirdHasFootprintsOfFiveColumns", 85, 85, 50, 20, 0, 0, 0 },
        FilterRow { "UnscaledIsOneTapEach", 256, 256, 21, 5, 0, 0, 0 },
        FilterRow { "EnlargedSharesBetweenTwoPixels", 400, 400, 19, 7, 1, 1, 8 },
        FilterRow { "EnlargedAcrossReducedDown", 300, 150, 23, 30, 0, 0, 0 },
        FilterRow { "ReducedAcrossEnlargedDown", 150, 300, 30, 9, 0, 0, 0 },
        FilterRow { "SourceNarrowerThanAWindow", 192, 192, 3, 9, 0, 0, 0 },
        FilterRow { "AreaJustInsideTheLimit", 86, 68, 48, 60, 0, 0, 0 },
        FilterRow { "AreaJustPastTheLimit", 86, 67, 48, 60, 0, 0, 0 },
        FilterRow { "TallFootprintsOfManyRows", 192, 40, 30, 70, 0, 0, 0 },
        FilterRow { "ColumnsPastTheEdgeTakeTheLastPixelTwice", 192, 192, 30, 10, 0, 0, 0, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

constexpr int c_width = 29;
constexpr int c_height = 17;

struct PainterRow {
    const char* name;
    GfFixed scale;
    uint8_t opacity;
    bool grey;
    bool alpha; // of the image
    bool marked; // destination pixels with their mark
    GfRect clip;
};

class PainterScaleRule : public ::testing::TestWithParam<PainterRow> { };

// drawScaleImage at (2, 1) of the scaled picture from scaled (1, 2), each
// pixel in the clip as the rule makes it from the start.
TEST_P(PainterScaleRule, DrawsEachPixelByTheOnePixelRule)
{
    const PainterRow& row = GetParam();
    Randoms next;
    constexpr int sourceWidth = 41, sourceHeight = 23;
    std::unique_ptr<GfImage> image = makeImage(sourceWidth, sourceHeight);
    for (int y = 0; y < sourceHeight; ++y)
        for (int x = 0; x < sourceWidth; ++x)
            image->setPixel(x, y, row.alpha ? randomPixel(next) : randomPixel(next) | 0xFF000000u);
    image->setAlphaState(GfImage::c_alphaPending);
    GfBuffer buffer(c_width, c_height);
    GfPainter painter(&buffer);
    painter.setClip({ 0, 0, c_width - 1, c_height - 1 });
    // The destination as the expectation starts: random words, about half
    // of them marked in the rows that ask for marks.
    std::vector<GfRgb> expected;
    for (int y = 0; y < c_height; ++y) {
        GfRgb* line = buffer.scanLine(y);
        for (int x = 0; x < c_width; ++x) {
            const GfRgb p = next();
            expected.push_back(line[x] = row.marked ? p : p & ~1u);
        }
        buffer.unlockMemBuf();
    }

    const int scaledWidth = GfPainterBoxFilter::scaledLength(sourceWidth, row.scale);
    const int scaledHeight = GfPainterBoxFilter::scaledLength(sourceHeight, row.scale);
    GfPainterBoxFilter whole;
    ASSERT_TRUE(whole.setup(row.scale, row.scale, 0, 0, scaledWidth, scaledHeight, sourceWidth, sourceHeight));
    const bool alpha = image->hasAlpha();
    const auto* pixels = image->lockMemBuf();
    for (int y = std::max(row.clip.top, 1); y <= std::min(row.clip.bottom, c_height - 1); ++y)
        for (int x = std::max(row.clip.left, 2); x <= std::min(row.clip.right, c_width - 1); ++x) {
            const int sx = 1 + x - 2, sy = 2 + y - 1;
            if (sx >= scaledWidth || sy >= scaledHeight)
                continue;
            GfRgb p = whole.average(pixels, image->getStride(), sx, sy, alpha || row.grey);
            GfRgb& d = expected[size_t(y) * c_width + x];
            if (row.grey) {
                p = GfPainter::greyOf(p);
                painter.blendPixel(uint8_t((painter.pixelAlpha(&p) * row.opacity) >> 8), &p, &d);
            } else if (row.opacity == 255 && !alpha) {
                d = p;
            } else if (row.opacity == 255) {
                painter.blendPixel(painter.pixelAlpha(&p), &p, &d);
            } else if (!alpha) {
                painter.blendPixel(row.opacity, &p, &d);
            } else {
                painter.blendPixel(uint8_t((painter.pixelAlpha(&p) * row.opacity) >> 8), &p, &d);
            }
        }
    image->unlockMemBuf();

    painter.setClip(row.clip);
    painter.setGrey(row.grey);
    painter.drawScaleImage(2, 1, image.get(), row.opacity, row.scale, row.scale, 1, 2, GfPainterArea::c_wholeSource,
        GfPainterArea::c_wholeSource);
    ASSERT_EQ(pixelsOf(buffer), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, PainterScaleRule,
    ::testing::Values(PainterRow { "OpaqueStoredAtFullOpacity", 192, 255, false, false, false, { 0, 0, 28, 16 } },
        PainterRow { "OpaqueStoredInsideAClip", 192, 255, false, false, false, { 5, 3, 20, 11 } },
        PainterRow { "OpaqueAtPartOpacity", 192, 100, false, false, true, { 0, 0, 28, 16 } },
        PainterRow { "OpaqueAtZeroOpacity", 192, 0, false, false, true, { 0, 0, 28, 16 } },
        PainterRow { "AlphaAtFullOpacityOntoMarked", 171, 255, false, true, true, { 1, 0, 26, 15 } },
        PainterRow { "AlphaAtPartOpacity", 128, 77, false, true, false, { 0, 0, 28, 16 } },
        PainterRow { "GreyOfOpaque", 192, 255, true, false, true, { 0, 2, 27, 16 } },
        PainterRow { "GreyOfAlphaAtPartOpacity", 300, 180, true, true, false, { 0, 0, 28, 16 } },
        PainterRow { "FootprintsPastFourColumns", 60, 255, false, false, false, { 0, 0, 28, 16 } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
