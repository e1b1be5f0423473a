// The mask operations of the offscreen painter: alpha masks applied to the
// target and colours painted through masks, plain and scaled.
#include "graphics/GfOffscreenPainter.h"

#include "graphics/GfImage.h"
#include "graphics/GfOffscreenPainterRows.h"
#include "graphics/GfPainterArea.h"
#include "graphics/GfPainterBoxFilter.h"
#include "graphics/GfPainterPixel.h"

using namespace gfpixel;

namespace {

// Only the low two bits of channel count, so the shift stays within the pixel: channel 2 shifts by
// 16 and 4 reads blue again.
int maskByte(GfRgb pixel, uint8_t channel)
{
    return int((pixel >> (8 * (channel & 3))) & 0xFF);
}

} // namespace

void GfOffscreenPainter::maskPixel(MaskOp op, int v, GfRgb colour, GfRgb* dst)
{
    if (op == MaskOp::Apply) {
        // A marked pixel is kept whole or cleared whole, since its alpha is not weighted: a mask
        // byte of 125 clears it, 126 leaves it alone.
        if (marked(*dst)) {
            if (v < c_markThreshold)
                *dst = 0;
        } else if (v == 0) {
            *dst = 0;
        } else if (v != 255) {
            // Only the alpha shrinks, the colour bytes stay: alpha 200 under a mask byte of 128
            // becomes 25600 >> 8 = 100. A byte of 255 is excluded above because the shift would
            // turn 255 into 254.
            const GfRgb alpha = ((*dst >> 24) * GfRgb(v)) >> 8;
            *dst = (*dst & 0x00FFFFFF) | (alpha << 24);
        }
        return;
    }
    // Here the mark of the colour decides, not that of the destination: a marked colour is stored
    // whole from 127 up and never mixed.
    if (marked(colour)) {
        if (v > c_markThreshold)
            *dst = colour;
    } else if (v == 255) {
        *dst = colour;
    } else if (v != 0) {
        // The mask byte alone is the weight; blendPixel does not read the alpha byte of colour.
        // That byte reaches the target only through the direct store at 255.
        blendPixel(uint8_t(v), &colour, dst);
    }
}

void GfOffscreenPainter::maskPixels(MaskOp op, int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel,
    int srcX, int srcY, int width, int height)
{
    if (m_invalid || mask == nullptr || !mask->hasPixels())
        return;
    gfEachPixel(
        m_target, mask, x, y, srcX, srcY, width, height, [this, op, colour, channel](const GfRgb* s, GfRgb* d, int n) {
            // The run comes already clipped with source and target in step, so one index serves
            // both.
            for (int i = 0; i < n; ++i)
                maskPixel(op, maskByte(s[i], channel), colour, d + i);
        });
}

void GfOffscreenPainter::maskScaled(MaskOp op, int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel,
    const GfFixed& scaleX, const GfFixed& scaleY, int srcX, int srcY, int width, int height)
{
    if (m_invalid || mask == nullptr || !mask->hasPixels())
        return;
    GfPainterArea area { x, y, srcX, srcY, width, height };
    GfPainterBoxFilter filter;
    // Afterwards area holds target pixels and the filter is set up for exactly that area, which is
    // why the loops below count from 0 within it.
    if (!scaledArea(area, mask, scaleX, scaleY, &filter))
        return;
    GfOffscreenPainterRows source(mask);
    GfOffscreenPainterRows target(m_target);
    // Both images must be accessible before the first pixel is read or written; otherwise the
    // target is left untouched.
    if (!source.valid() || !target.valid())
        return;
    for (int j = 0; j < area.height; ++j) {
        GfRgb* d = target.row(area.y + j) + area.x;
        for (int i = 0; i < area.width; ++i) {
            // The mask pixel is averaged first and its channel picked afterwards, so the
            // thresholds and weights in maskPixel apply to the smoothed value, not to single mask
            // pixels.
            const GfRgb p = filter.average(source.pixels(), mask->getStride(), i, j, true);
            maskPixel(op, maskByte(p, channel), colour, d + i);
        }
    }
    m_target->setAlphaState(GfImage::c_alphaPending);
}

void GfOffscreenPainter::applyMask(int x, int y, const GfImage* mask, uint8_t channel, const GfRect& srcRect)
{
    // Goes through the virtual overload with coordinates, so a derived painter that overrides that
    // one serves rectangles too.
    applyMask(x, y, mask, channel, srcRect.left, srcRect.top, srcRect.width(), srcRect.height());
}

void GfOffscreenPainter::applyMask(
    int x, int y, const GfImage* mask, uint8_t channel, int srcX, int srcY, int width, int height)
{
    // The colour is a filler: maskPixel does not read it for Apply.
    maskPixels(MaskOp::Apply, x, y, mask, 0, channel, srcX, srcY, width, height);
}

void GfOffscreenPainter::applyScaleMask(int x, int y, const GfImage* mask, uint8_t channel, const GfFixed& scaleX,
    const GfFixed& scaleY, const GfRect& srcRect)
{
    applyScaleMask(x, y, mask, channel, scaleX, scaleY, srcRect.left, srcRect.top, srcRect.width(), srcRect.height());
}

void GfOffscreenPainter::applyScaleMask(int x, int y, const GfImage* mask, uint8_t channel, const GfFixed& scaleX,
    const GfFixed& scaleY, int srcX, int srcY, int width, int height)
{
    // Shares the scaling loop with drawScaleMaskColor; the operation passed is what makes it cut
    // the target's alpha and not paint.
    maskScaled(MaskOp::Apply, x, y, mask, 0, channel, scaleX, scaleY, srcX, srcY, width, height);
}

void GfOffscreenPainter::drawMaskColor(
    int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel, const GfRect& srcRect)
{
    drawMaskColor(x, y, mask, colour, channel, srcRect.left, srcRect.top, srcRect.width(), srcRect.height());
}

void GfOffscreenPainter::drawMaskColor(
    int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel, int srcX, int srcY, int width, int height)
{
    // Takes the same path as applyMask, so clipping and channel choice are the same for both.
    maskPixels(MaskOp::Colour, x, y, mask, colour, channel, srcX, srcY, width, height);
}

void GfOffscreenPainter::drawScaleMaskColor(int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel,
    const GfFixed& scaleX, const GfFixed& scaleY, const GfRect& srcRect)
{
    drawScaleMaskColor(
        x, y, mask, colour, channel, scaleX, scaleY, srcRect.left, srcRect.top, srcRect.width(), srcRect.height());
}

void GfOffscreenPainter::drawScaleMaskColor(int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel,
    const GfFixed& scaleX, const GfFixed& scaleY, int srcX, int srcY, int width, int height)
{
    // Averaging gives the edges of a hard mask values between 0 and 255, so an unmarked colour
    // fades out there, while a marked one keeps a sharp edge at the threshold.
    maskScaled(MaskOp::Colour, x, y, mask, colour, channel, scaleX, scaleY, srcX, srcY, width, height);
}
