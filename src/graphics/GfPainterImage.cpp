// The image operations of the software painter: plain and area-averaged
// scaled, each in the variants of grey mode, opacity and source alpha.
#include "graphics/GfPainter.h"

#include "graphics/GfImage.h"
#include "graphics/GfPainterArea.h"
#include "graphics/GfPainterBoxFilter.h"
#include "graphics/GfPainterImageRow.h"
#include "graphics/GfPainterRowLock.h"
#include "graphics/GfPainterVector.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The image's pixels from lockMemBuf to the matching unlock.
class ImageLock {
public:
    explicit ImageLock(const GfImage* image)
        : m_image(image)
        , m_pixels(image->lockMemBuf())
    {
    }
    // Runs even when lockMemBuf returned null, so a caller that gives up on null pixels still ends
    // with the matching unlock.
    ~ImageLock() { m_image->unlockMemBuf(); }
    ImageLock(const ImageLock&) = delete;
    ImageLock& operator=(const ImageLock&) = delete;
    const unsigned char* pixels() const { return m_pixels; }

private:
    const GfImage* m_image;
    const unsigned char* m_pixels;
};

bool imageHasAlpha(const GfImage* image)
{
    // The alpha state is worked out on first use, so the query is not const.
    return const_cast<GfImage*>(image)->hasAlpha();
}

} // namespace

void GfPainter::drawImage(int x, int y, const GfImage* image, uint8_t opacity, const GfRect& source)
{
    drawImage(x, y, image, opacity, source.left, source.top, source.width(), source.height());
}

void GfPainter::drawImage(
    int x, int y, const GfImage* image, uint8_t opacity, int srcX, int srcY, int width, int height)
{
    if (m_invalid || image == nullptr || !image->hasPixels())
        return;
    GfPainterArea area { x, y, srcX, srcY, width, height };
    if (!area.fitSource(image->getWidth(), image->getHeight())
        || !area.clip(m_clipX, m_clipY, m_clipWidth, m_clipHeight))
        return;
    const bool alpha = imageHasAlpha(image);
    ImageLock source(image);
    if (source.pixels() == nullptr)
        return;
    // Built after the image lock, so it is undone first; the return on a null row below still runs
    // both unlocks.
    GfPainterRowLock lock(m_buffer, area.y);
    GfRgb* row = lock.row();
    if (row == nullptr)
        return;
    const int imageStride = image->getStride();
    const int stride = m_buffer->getStride();
    // The stride counts bytes, so the row offset is added to the byte pointer before the cast and
    // the column offset, in pixels, after it; the 64-bit product keeps srcY x stride from
    // overflowing an int.
    const GfRgb* sourceRow
        = reinterpret_cast<const GfRgb*>(source.pixels() + int64_t(area.srcY) * imageStride) + area.srcX;
    for (int j = 0; j < area.height; ++j) {
        const GfRgb* s = sourceRow;
        GfRgb* d = row + area.x;
        if (m_grey) {
            for (int i = 0; i < area.width; ++i) {
                // The alpha comes from the colour pixel, before it is made grey. An alpha of 255
                // at opacity 255 gives 65025 >> 8 = 254, so even an opaque pixel is blended here
                // at 254 and not at 255.
                const int a = (opacity * alphaOf(s + i)) >> 8;
                if (a != 0) {
                    const GfRgb grey = greyOf(s[i]);
                    blend(uint8_t(a), &grey, d + i);
                }
            }
        } else if (opacity == 255 && !alpha) {
            gfvec::copyRow(s, d, area.width);
        } else {
            blendImageRow(s, d, area.width, opacity, alpha);
        }
        sourceRow = GfPainterRowLock::next(sourceRow, imageStride);
        row = GfPainterRowLock::next(row, stride);
    }
}

void GfPainter::blendImageRow(const GfRgb* s, GfRgb* d, int n, uint8_t opacity, bool alpha)
{
    const auto alphaOfPixel = [this](GfRgb p) { return alphaOf(&p); };
    const auto blendPixels = [this](uint8_t a, const GfRgb* src, GfRgb* dst) { blend(a, src, dst); };
    // Full opacity needs its own path: the product in fadedPixels would turn alpha 255 into 254
    // and blend pixels that overPixels stores unchanged.
    if (opacity != 255) {
        gfimagerow::fadedPixels(s, d, n, opacity, alpha, alphaOfPixel, blendPixels);
        return;
    }
    // blendOverRow stops before a group with a marked pixel; that one group goes through the pixel
    // rules and the vectors are tried again after it. With n = 20 and pixel 10 marked, 0..7 go by
    // vector, 8..15 singly, and 16..19 singly too, being less than a group. Without
    // m_ownPrimitives one pass of overPixels covers the whole row.
    for (int i = 0; i < n;) {
        // Groups at a time, and pixel by pixel where a group holds a marked one.
        if (m_ownPrimitives)
            i += gfvec::blendOverRow(s + i, d + i, n - i);
        const int end = m_ownPrimitives ? std::min(i + gfvec::c_group, n) : n;
        gfimagerow::overPixels(s, d, i, end, alphaOfPixel, blendPixels);
        i = end;
    }
}

void GfPainter::drawScaleImage(int x, int y, const GfImage* image, uint8_t opacity, const GfFixed& scaleX,
    const GfFixed& scaleY, const GfRect& source)
{
    drawScaleImage(x, y, image, opacity, scaleX, scaleY, source.left, source.top, source.width(), source.height());
}

void GfPainter::drawScaleImage(int x, int y, const GfImage* image, uint8_t opacity, const GfFixed& scaleX,
    const GfFixed& scaleY, int srcX, int srcY, int width, int height)
{
    if (m_invalid || image == nullptr || !image->hasPixels())
        return;
    GfPainterArea area { x, y, srcX, srcY, width, height };
    // The source rectangle counts scaled pixels, so it is fitted to the scaled size; a factor of 0
    // or less gives length 0.
    const int scaledWidth = GfPainterBoxFilter::scaledLength(image->getWidth(), scaleX);
    const int scaledHeight = GfPainterBoxFilter::scaledLength(image->getHeight(), scaleY);
    if (!area.fitSource(scaledWidth, scaledHeight) || !area.clip(m_clipX, m_clipY, m_clipWidth, m_clipHeight))
        return;
    drawScaledRows(area.x, area.y, image, opacity, scaleX, scaleY, area.srcX, area.srcY, area.width, area.height);
}

// The clipped area of drawScaleImage.
void GfPainter::drawScaledRows(int x, int y, const GfImage* image, uint8_t opacity, const GfFixed& scaleX,
    const GfFixed& scaleY, int srcX, int srcY, int width, int height)
{
    GfPainterBoxFilter filter;
    // Given the clipped source offset as its origin, the filter numbers columns and rows from 0 at
    // the first visible pixel, which is why averageRow below starts at column 0 with j as its row.
    if (!filter.setup(scaleX, scaleY, srcX, srcY, width, height, image->getWidth(), image->getHeight()))
        return;
    const bool alpha = imageHasAlpha(image);
    ImageLock source(image);
    if (source.pixels() == nullptr)
        return;
    GfPainterRowLock lock(m_buffer, y);
    GfRgb* row = lock.row();
    if (row == nullptr)
        return;
    const int imageStride = image->getStride();
    const int stride = m_buffer->getStride();
    // Opaque pixels at full opacity are stored as averaged; the others are
    // averaged into a row of their own first and drawn from there.
    const bool store = !m_grey && opacity == 255 && !alpha;
    std::vector<GfRgb> averaged(store ? 0 : size_t(width));
    // The row advances in the loop header so that the continue after a stored row still moves to
    // the next one.
    for (int j = 0; j < height; ++j, row = GfPainterRowLock::next(row, stride)) {
        GfRgb* d = row + x;
        filter.averageRow(source.pixels(), imageStride, j, 0, width, alpha || m_grey, store ? d : averaged.data());
        if (store)
            continue;
        for (int i = 0; i < width; ++i) {
            GfRgb p = averaged[size_t(i)];
            if (m_grey) {
                p = greyOf(p);
                // There is no test for 0 here, unlike in drawImage: a clear pixel also goes
                // through blend, at weight 0.
                blend(uint8_t((alphaOf(&p) * opacity) >> 8), &p, d + i);
            } else if (opacity == 255) {
                blend(alphaOf(&p), &p, d + i);
            } else if (!alpha) {
                // The opacity is used alone, as multiplying it by an opaque alpha would lose one:
                // 255 x 128 >> 8 = 127, not 128.
                blend(opacity, &p, d + i);
            } else {
                blend(uint8_t((alphaOf(&p) * opacity) >> 8), &p, d + i);
            }
        }
    }
}
