// The scaled image operations of the offscreen painter: the box-filtered
// source drawn over the target or copied into it.
#include "graphics/GfOffscreenPainter.h"

#include "graphics/GfImage.h"
#include "graphics/GfOffscreenPainterRows.h"
#include "graphics/GfPainterArea.h"
#include "graphics/GfPainterBoxFilter.h"

#include <vector>

// Works wholly in scaled pixels: src's size is scaled first, so the area's source origin and size
// count output pixels, not source ones. A width of 100 at a factor of 128, where 256 is one,
// leaves 50 to fit into. The filter is set up last because its tables need the area as clipped;
// without a filter this is a clipping test alone.
bool GfOffscreenPainter::scaledArea(GfPainterArea& area, const GfImage* src, const GfFixed& scaleX,
    const GfFixed& scaleY, GfPainterBoxFilter* filter) const
{
    if (!area.fitSource(GfPainterBoxFilter::scaledLength(src->getWidth(), scaleX),
            GfPainterBoxFilter::scaledLength(src->getHeight(), scaleY))
        || !area.clip(0, 0, m_target->getWidth(), m_target->getHeight()))
        return false;
    return filter == nullptr
        || filter->setup(
            scaleX, scaleY, area.srcX, area.srcY, area.width, area.height, src->getWidth(), src->getHeight());
}

void GfOffscreenPainter::drawScaleImage(
    int x, int y, const GfImage* src, const GfFixed& scaleX, const GfFixed& scaleY, const GfRect& srcRect)
{
    drawScaleImage(x, y, src, scaleX, scaleY, srcRect.left, srcRect.top, srcRect.width(), srcRect.height());
}

void GfOffscreenPainter::drawScaleImage(int x, int y, const GfImage* src, const GfFixed& scaleX, const GfFixed& scaleY,
    int srcX, int srcY, int width, int height)
{
    scalePixels(ScaleOp::Draw, x, y, src, scaleX, scaleY, srcX, srcY, width, height);
}

void GfOffscreenPainter::copyScaleImage(int x, int y, const GfImage* src, const GfFixed& scaleX, const GfFixed& scaleY,
    int srcX, int srcY, int width, int height)
{
    scalePixels(ScaleOp::Copy, x, y, src, scaleX, scaleY, srcX, srcY, width, height);
}

void GfOffscreenPainter::scalePixels(ScaleOp op, int x, int y, const GfImage* src, const GfFixed& scaleX,
    const GfFixed& scaleY, int srcX, int srcY, int width, int height)
{
    if (m_invalid || src == nullptr || !src->hasPixels())
        return;
    GfPainterArea area { x, y, srcX, srcY, width, height };
    GfPainterBoxFilter filter;
    if (!scaledArea(area, src, scaleX, scaleY, &filter))
        return;
    // The alpha state is worked out on first use, so the query is not const.
    const bool alpha = const_cast<GfImage*>(src)->hasAlpha();
    // Both locks come after the alpha query and end when the function returns, the target's first.
    // An image drawn onto itself is locked here once as source and once as target.
    GfOffscreenPainterRows source(src);
    GfOffscreenPainterRows target(m_target);
    if (!source.valid() || !target.valid())
        return;
    // Averaged a row at a time, except an image drawn onto itself: there each
    // pixel reads what the pixels drawn before it left.
    std::vector<GfRgb> averaged(src != m_target ? size_t(area.width) : 0);
    for (int j = 0; j < area.height; ++j) {
        GfRgb* d = target.row(area.y + j) + area.x;
        // The area is at least one pixel wide by now, so the vector is empty only when the source
        // is the target.
        if (!averaged.empty())
            filter.averageRow(source.pixels(), src->getStride(), j, 0, area.width, alpha, averaged.data());
        for (int i = 0; i < area.width; ++i) {
            const GfRgb p = averaged.empty() ? filter.average(source.pixels(), src->getStride(), i, j, alpha)
                                             : averaged[size_t(i)];
            const uint8_t a = uint8_t(p >> 24);
            // Copy stores the averaged word whatever its alpha, so clear pixels replace the
            // target's. Draw stores opaque ones, skips alpha 0 and blends the rest. A source
            // without alpha averages to alpha 255 and is therefore stored in both cases.
            if (op == ScaleOp::Copy || a == 255)
                d[i] = p;
            else if (a != 0)
                blendPixel(a, &p, d + i);
        }
    }
    // The stored pixels may have changed whether the target holds alpha, so an earlier answer
    // can't stand.
    m_target->setAlphaState(GfImage::c_alphaPending);
}
