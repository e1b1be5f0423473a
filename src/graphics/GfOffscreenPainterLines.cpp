// Straight lines of the offscreen painter and the disc brush of thick lines.
#include "graphics/GfOffscreenPainter.h"

#include "graphics/GfImage.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfOffscreenPainterRows.h"
#include "graphics/GfPainterArea.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Larger brushes than this are not made: a thick line that wide is a fill.
constexpr int c_maxBrushWidth = 1024;

// A marked colour becomes opaque and loses bit 0 of each colour byte: 0x00FF0001 turns into
// 0xFFFE0000. Others pass unchanged, alpha included.
GfRgb unmarkedOpaque(GfRgb colour)
{
    return (colour & 1u) != 0 ? (colour & 0x00FEFEFE) | 0xFF000000 : colour;
}

} // namespace

bool GfOffscreenPainter::lineSpan(int& x1, int& y1, int& x2, int& y2) const
{
    // Only horizontal and vertical lines are drawn; a diagonal one stays
    // undrawn even when the target's edges would cut it to a straight piece.
    if (x1 != x2 && y1 != y2)
        return false;
    // The ends are ordered before they are clipped, since the clipping takes the first as the
    // lower one. Both ends are inclusive: on a target 100 wide, x from 200 to -5 becomes 0 to 99.
    // A line wholly outside ends up with its ends crossed, which the return value reports.
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, m_target->getWidth() - 1);
    y2 = std::min(y2, m_target->getHeight() - 1);
    return x1 <= x2 && y1 <= y2;
}

void GfOffscreenPainter::storeLine(int x1, int y1, int x2, int y2, GfRgb colour, bool blend)
{
    if (!lineSpan(x1, y1, x2, y2))
        return;
    GfOffscreenPainterRows target(m_target);
    if (!target.valid())
        return;
    // Only the blend uses this alpha; without blend the colour is stored as given, even when it is
    // 0.
    const uint8_t alpha = uint8_t(colour >> 24);
    for (int y = y1; y <= y2; ++y) {
        GfRgb* d = target.row(y);
        for (int x = x1; x <= x2; ++x) {
            if (blend)
                blendPixel(alpha, &colour, d + x);
            else
                d[x] = colour;
        }
    }
    m_target->setAlphaState(GfImage::c_alphaPending);
}

void GfOffscreenPainter::drawLine(int x1, int y1, int x2, int y2, GfRgb colour)
{
    if (m_invalid)
        return;
    colour = unmarkedOpaque(colour);
    const int alpha = int(colour >> 24);
    // An opaque colour can be stored directly, which also spares it the rounding of blendPixel.
    if (alpha != 0)
        storeLine(x1, y1, x2, y2, colour, alpha != 255);
}

void GfOffscreenPainter::eraseLine(int x1, int y1, int x2, int y2, GfRgb colour)
{
    if (m_invalid || (colour & 0x00FF0000) == 0)
        return;
    // Stores literal zeros without blending; a blend at alpha 0 would leave the pixels nearly as
    // they were.
    storeLine(x1, y1, x2, y2, 0, false);
}

void GfOffscreenPainter::drawThickLine(int x1, int y1, int x2, int y2, int width, GfRgb colour)
{
    if (m_invalid || width <= 0 || width > c_maxBrushWidth)
        return;
    // A stamp is placed by the brush's top left corner, so the ends move back by half the width.
    const int half = width / 2;
    x2 = std::min(x2 - half, m_target->getWidth() - 1);
    y2 = std::min(y2 - half, m_target->getHeight() - 1);
    x1 = std::max(x1 - half, 0);
    y1 = std::max(y1 - half, 0);
    colour = unmarkedOpaque(colour);
    // The brush is made anew for each line. If no image could be created m_brush is null and
    // nothing is drawn.
    makeBrush(width, colour);
    if (!m_brush)
        return;
    const GfImage* brush = m_brush.get();
    const auto stamp = [this, brush](int x, int y) {
        drawImage(x, y, brush, 0, 0, GfPainterArea::c_wholeSource, GfPainterArea::c_wholeSource);
    };
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    // A single point is handled apart because the slope below would divide zero by zero.
    if (dx == 0 && dy == 0) {
        stamp(x1, y1);
        return;
    }
    // Steps one pixel at a time along the longer axis, so the other coordinate moves by at most
    // one per stamp and leaves no gaps. From (0,0) to (10,5) the slope is 0.5, and x = 3 stamps at
    // y = int(1.5) = 1. Swapping exchanges both coordinates, which keeps each end's pair together.
    if (std::abs(dy) < std::abs(dx)) {
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float slope = float(y2 - y1) / float(x2 - x1);
        float y = float(y1);
        for (int x = x1; x <= x2; ++x, y += slope)
            stamp(x, int(y));
    } else {
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float slope = float(x2 - x1) / float(y2 - y1);
        float x = float(x1);
        for (int y = y1; y <= y2; ++y, x += slope)
            stamp(int(x), y);
    }
}

void GfOffscreenPainter::makeBrush(int width, GfRgb colour)
{
    if (width <= 0 || width > c_maxBrushWidth)
        return;
    m_brush.reset();
    // Two pixels larger than the width, because the general disc below starts at 1 and, for an
    // even width, reaches index width + 1.
    GfImage* brush = GfImage::getFactory()->create(width + 2, width + 2, 32, false, GfString(), 0, 0, 0, 0);
    if (brush == nullptr)
        return;
    m_brush.reset(brush);
    if (!brush->hasPixels())
        return;

    // The brush is drawn with this painter's own methods by making it the target for a while.
    // Every path from here must reach the setTarget at the end, or later drawing would land in the
    // brush.
    GfImage* target = m_target;
    setTarget(brush);
    fill(0);
    // The smallest discs are spelled out: a dot, a 2x2 square, a plus sign, and a 4x4 square
    // without its corners.
    switch (width) {
    case 1:
        drawLine(0, 0, 0, 0, colour);
        break;
    case 2:
        drawLine(0, 0, 1, 0, colour);
        drawLine(0, 1, 1, 1, colour);
        break;
    case 3:
        drawLine(1, 0, 1, 2, colour);
        drawLine(0, 1, 2, 1, colour);
        break;
    case 4:
        drawLine(1, 0, 1, 3, colour);
        drawLine(2, 0, 2, 3, colour);
        drawLine(0, 1, 3, 1, colour);
        drawLine(0, 2, 3, 2, colour);
        break;
    default: {
        const int r = width / 2;
        const int c = r + 1;
        // Row c + i spans c - h .. c + h; the rows c +- h, spanning |i| each
        // way, round the top and bottom off.
        for (int i = 1 - r; i <= r - 1; ++i) {
            const int k = i + r - 1;
            // Half the chord of the circle at distance i from the centre, rounded to the nearest
            // pixel. For width 10, r is 5 and c is 6; i = 3 gives h = 4, so row 9 is filled from 2
            // to 10, and i = -3 fills rows 2 and 10 from 3 to 9.
            const int h = int(unsigned(std::sqrt(double(float(r * r - i * i))) + 0.5));
            drawLine(2 + k, c + h, 2 * r - k, c + h, colour);
            drawLine(2 + k, c - h, 2 * r - k, c - h, colour);
            drawLine(c + h, 2 + k, c - h, 2 + k, colour);
            drawLine(c + h, 2 * r - k, c - h, 2 * r - k, colour);
        }
        break;
    }
    }
    // Goes through setTarget so that m_invalid again describes the real target and not the brush.
    setTarget(target);
}
