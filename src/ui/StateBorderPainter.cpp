#include "ui/StateBorderPainter.h"

#include "graphics/BorderBitmaps.h"
#include "graphics/GfImage.h"
#include "graphics/GfOffscreenPainter.h"

#include <algorithm>

namespace {

// Alpha pieces carry their coverage in the colour bytes.
constexpr uint8_t c_coverageChannel = 2;

struct Place {
    int x;
    int y;
};

// Where a corner piece of that size sits in rect.
Place cornerPlace(BorderBitmaps::Corner corner, const GfRect& rect, const GfImage& piece)
{
    const bool right = corner == BorderBitmaps::TopRight || corner == BorderBitmaps::BottomRight;
    const bool bottom = corner == BorderBitmaps::BottomLeft || corner == BorderBitmaps::BottomRight;
    return {right ? rect.right + 1 - piece.getWidth() : rect.left, bottom ? rect.bottom + 1 - piece.getHeight() : rect.top};
}

bool usable(const GfImage* piece)
{
    return piece && piece->hasPixels() && piece->getWidth() > 0 && piece->getHeight() > 0;
}

const GfImage* shownPiece(const BorderBitmaps& border, BorderBitmaps::Corner corner)
{
    if (usable(border.corner(corner)))
        return border.corner(corner);
    return usable(border.cornerAlpha(corner)) ? border.cornerAlpha(corner) : nullptr;
}

int cornerWidth(const BorderBitmaps& border, BorderBitmaps::Corner corner)
{
    const GfImage* piece = shownPiece(border, corner);
    return piece ? piece->getWidth() : 0;
}

int cornerHeight(const BorderBitmaps& border, BorderBitmaps::Corner corner)
{
    const GfImage* piece = shownPiece(border, corner);
    return piece ? piece->getHeight() : 0;
}

// One piece at x, y, cut to width and height: coloured through its alpha, or
// drawn as it is.
void drawPiece(GfOffscreenPainter& painter, const GfImage* piece, bool alpha, GfRgb colour, int x, int y, int width,
               int height)
{
    if (alpha)
        painter.drawMaskColor(x, y, piece, colour, c_coverageChannel, 0, 0, width, height);
    else
        painter.drawImage(x, y, piece, 0, 0, width, height);
}

// An edge piece repeated from start to end (inclusive) along its side.
void drawEdge(GfOffscreenPainter& painter, const GfImage* piece, bool alpha, GfRgb colour, BorderBitmaps::Edge edge,
              const GfRect& rect, int start, int end)
{
    if (!usable(piece))
        return;
    const bool horizontal = edge == BorderBitmaps::Top || edge == BorderBitmaps::Bottom;
    const int step = horizontal ? piece->getWidth() : piece->getHeight();
    for (int at = start; at <= end; at += step) {
        const int length = std::min(step, end + 1 - at);
        if (horizontal) {
            const int y = edge == BorderBitmaps::Top ? rect.top : rect.bottom + 1 - piece->getHeight();
            drawPiece(painter, piece, alpha, colour, at, y, length, piece->getHeight());
        } else {
            const int x = edge == BorderBitmaps::Left ? rect.left : rect.right + 1 - piece->getWidth();
            drawPiece(painter, piece, alpha, colour, x, at, piece->getWidth(), length);
        }
    }
}

constexpr BorderBitmaps::Corner c_corners[] = {BorderBitmaps::TopLeft, BorderBitmaps::TopRight,
                                                BorderBitmaps::BottomLeft, BorderBitmaps::BottomRight};

} // namespace

void StateBorderPainter::fillPass(GfOffscreenPainter& painter, const BorderBitmaps& border, const GfRect& rect)
{
    GfImage* target = painter.getTarget();
    if (!target || !target->hasPixels())
        return;
    for (BorderBitmaps::Corner corner : c_corners) {
        const GfImage* piece = border.cornerAlpha(corner);
        if (!usable(piece))
            continue;
        const Place at = cornerPlace(corner, rect, *piece);
        const bool fromRight = corner == BorderBitmaps::TopRight || corner == BorderBitmaps::BottomRight;
        for (int y = 0; y < piece->getHeight(); ++y) {
            const int ty = at.y + y;
            if (ty < 0 || ty >= target->getHeight())
                continue;
            const auto* src = reinterpret_cast<const GfRgb*>(piece->scanLine(y));
            auto* dst = reinterpret_cast<GfRgb*>(target->scanLine(ty));
            // What lies beyond the frame's outer line, seen from the
            // element's edge, is outside the border.
            for (int i = 0; src && dst && i < piece->getWidth(); ++i) {
                const int x = fromRight ? piece->getWidth() - 1 - i : i;
                if (((src[x] >> 16) & 0xFF) != 0)
                    break;
                const int tx = at.x + x;
                if (tx >= 0 && tx < target->getWidth())
                    dst[tx] = 0;
            }
            if (dst)
                target->unlockMemBuf();
            if (src)
                piece->unlockMemBuf();
        }
    }
    target->setAlphaState(GfImage::c_alphaPending);
}

void StateBorderPainter::framePass(GfOffscreenPainter& painter, const BorderBitmaps& border, const GfRect& rect,
                                   GfRgb colour)
{
    using B = BorderBitmaps;
    const int top = rect.top + std::max(cornerHeight(border, B::TopLeft), cornerHeight(border, B::TopRight));
    const int bottom = rect.bottom - std::max(cornerHeight(border, B::BottomLeft), cornerHeight(border, B::BottomRight));
    const int left = rect.left + std::max(cornerWidth(border, B::TopLeft), cornerWidth(border, B::BottomLeft));
    const int right = rect.right - std::max(cornerWidth(border, B::TopRight), cornerWidth(border, B::BottomRight));
    const struct {
        B::Edge edge;
        int start;
        int end;
    } edges[] = {{B::Left, top, bottom}, {B::Right, top, bottom}, {B::Top, left, right}, {B::Bottom, left, right}};
    for (const auto& e : edges) {
        drawEdge(painter, border.edgeAlpha(e.edge), true, colour, e.edge, rect, e.start, e.end);
        drawEdge(painter, border.edge(e.edge), false, colour, e.edge, rect, e.start, e.end);
    }
    for (B::Corner corner : c_corners) {
        for (const bool alpha : {true, false}) {
            const GfImage* piece = alpha ? border.cornerAlpha(corner) : border.corner(corner);
            if (!usable(piece))
                continue;
            const Place at = cornerPlace(corner, rect, *piece);
            drawPiece(painter, piece, alpha, colour, at.x, at.y, piece->getWidth(), piece->getHeight());
        }
    }
}
