/*
 * Cuts the corners of a painter's target image back to the outline drawn by the border's corner
 * alpha pieces. Each piece is laid flush into its corner of the rectangle, and its rows are walked
 * from the rectangle's side edge inwards, zeroing target pixels until the piece shows its first
 * non-zero value. The target is marked as having its alpha pending once the corners are done.
 */
#include "ui/widgets/StateBorderPainter.h"

#include "graphics/BorderBitmaps.h"
#include "graphics/GfImage.h"
#include "graphics/GfOffscreenPainter.h"
#include "ui/widgets/HeldImageRow.h"

#include <algorithm>

namespace {

struct Place {
    int x;
    int y;
};

// Where a corner piece of that size sits in rect.
Place cornerPlace(BorderBitmaps::Corner corner, const GfRect& rect, const GfImage& piece)
{
    // The right and bottom edges of rect are inclusive, hence the + 1 below: with rect.right 99
    // and a piece 8 wide, the piece starts at 92 and covers 92 to 99.
    const bool right = corner == BorderBitmaps::TopRight || corner == BorderBitmaps::BottomRight;
    const bool bottom = corner == BorderBitmaps::BottomLeft || corner == BorderBitmaps::BottomRight;
    return { right ? rect.right + 1 - piece.getWidth() : rect.left,
        bottom ? rect.bottom + 1 - piece.getHeight() : rect.top };
}

bool usable(const GfImage* piece)
{
    return piece && piece->hasPixels() && piece->getWidth() > 0 && piece->getHeight() > 0;
}

constexpr BorderBitmaps::Corner c_corners[]
    = { BorderBitmaps::TopLeft, BorderBitmaps::TopRight, BorderBitmaps::BottomLeft, BorderBitmaps::BottomRight };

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
            const HeldImageRow pieceRow(*piece, y);
            const HeldImageRow targetRow(*target, ty);
            const auto* src = reinterpret_cast<const GfRgb*>(pieceRow.get());
            auto* dst = reinterpret_cast<GfRgb*>(targetRow.get());
            // What lies beyond the frame's outer line, seen from the
            // element's edge, is outside the border.
            for (int i = 0; src && dst && i < piece->getWidth(); ++i) {
                // Right-hand corners are read backwards, so i = 0 is the outermost column on
                // either side.
                const int x = fromRight ? piece->getWidth() - 1 - i : i;
                // Only the first non-zero value ends the row, so zero pixels farther in, within
                // the frame, leave the picture untouched.
                if (((src[x] >> 16) & 0xFF) != 0)
                    break;
                const int tx = at.x + x;
                // A column off the target is skipped without ending the walk, which still has to
                // find the line.
                if (tx >= 0 && tx < target->getWidth())
                    dst[tx] = 0;
            }
        }
    }
    target->setAlphaState(GfImage::c_alphaPending);
}
