/*
 * Computes and paints a scroll thumb from a track length, a content length and a position. The
 * setters only store values; draw() turns them into pixel ranges along the track and passes each
 * range to drawThumb(), which splits it into caps and body. setTrack() has to come before
 * setContentLength(), because the thumb is computed from the stored track and is not updated when
 * the track changes.
 */
#include "ui/subpages/ScrollIndicator.h"

#include "graphics/GfPainter.h"
#include "settings/LocalInfo.h"

#include <algorithm>

namespace {

constexpr GfRgb c_fill = 0xFF9E9E9Eu;
constexpr GfRgb c_outline = 0xFF000000u;

// The leading (left) cap, 4 x 8: rows top to bottom.
constexpr const char* c_capFill[8] = { "....", "...#", "..##", ".###", ".###", "..##", "...#", "...." };
// Where both maps are blank the cap leaves the pixel untouched, which makes the round corners.
constexpr const char* c_capOutline[8] = { "...#", "..#.", ".#..", "#...", "#...", ".#..", "..#.", "...#" };

} // namespace

ScrollIndicator::ScrollIndicator(bool vertical)
    : m_vertical(vertical)
{
}

void ScrollIndicator::setTrack(const GfRect& client)
{
    // The rectangle's corners are inclusive: left 0 and right 399 give a track of 400.
    m_trackLength.store(isVertical() ? client.bottom + 1 - client.top : client.right + 1 - client.left);
}

void ScrollIndicator::setContentLength(int32_t length)
{
    const int32_t track = trackLength();
    // A track of 400 over a content of 1600 gives 400 * 400 / 1600 = 100. The product is taken in
    // 64 bits, as the square of a track above 46340 overflows 32. Content shorter than the track
    // is cut to the track, and a length below 1 ends at the minimum thumb.
    int32_t thumb = length < 1 ? 0 : static_cast<int32_t>(static_cast<int64_t>(track) * track / length);
    thumb = std::min(thumb, track);
    m_thumbLength.store(std::max(thumb, c_minThumb));
}

void ScrollIndicator::setPosition(float position, bool wrapping)
{
    m_position.store(position);
    m_wrapping.store(wrapping);
}

// The leading cap is the left one (top when vertical); the trailing cap is
// it mirrored.
void ScrollIndicator::drawCap(GfPainter& painter, int x, int y, bool leading) const
{
    const uint8_t a = alpha();
    const bool vertical = isVertical();
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Reading the columns backwards mirrors the cap for the trailing end.
            const int c = leading ? col : 3 - col;
            const char fill = c_capFill[row][c];
            const char outline = c_capOutline[row][c];
            if (fill != '#' && outline != '#')
                continue;
            // The vertical bar swaps rows and columns, so the 4 x 8 cap becomes 8 x 4.
            const int px = vertical ? x + row : x + col;
            const int py = vertical ? y + col : y + row;
            painter.fillRect(px, py, 1, 1, outline == '#' ? c_outline : c_fill, a);
        }
    }
}

// The body between the caps: the fill with an outline line above and below.
void ScrollIndicator::drawBody(GfPainter& painter, const GfRect& client, int from, int to) const
{
    // The range is inclusive and may be empty: a thumb of 8 from 0 to 7 is all caps and asks for a
    // body from 4 to 3.
    if (to < from)
        return;
    const uint8_t a = alpha();
    const int offset = edgeOffset();
    const int length = to - from + 1;
    if (isVertical()) {
        const int x0 = client.right - 7 - offset;
        const int y = client.top + from;
        painter.fillRect(x0 + 1, y, 6, length, c_fill, a);
        painter.fillRect(x0, y, 1, length, c_outline, a);
        painter.fillRect(x0 + 7, y, 1, length, c_outline, a);
    } else {
        // With bottom 99 and offset 0 the outline lies on 92 and 99 and the fill on 93 to 98.
        const int y0 = client.bottom - 7 - offset;
        const int x = client.left + from;
        painter.fillRect(x, y0 + 1, length, 6, c_fill, a);
        painter.fillRect(x, y0, length, 1, c_outline, a);
        painter.fillRect(x, y0 + 7, length, 1, c_outline, a);
    }
}

void ScrollIndicator::drawThumb(
    GfPainter& painter, const GfRect& client, int a, int b, bool leadingCap, bool trailingCap, bool body) const
{
    const int offset = edgeOffset();
    const bool vertical = isVertical();
    const auto capAt = [&](int along, bool leading) {
        if (vertical)
            drawCap(painter, client.right - 7 - offset, client.top + along, leading);
        else
            drawCap(painter, client.left + along, client.bottom - 7 - offset, leading);
    };
    if (leadingCap)
        capAt(a, true);
    if (trailingCap)
        capAt(b - 3, false);
    if (body)
        drawBody(painter, client, leadingCap ? a + 4 : a, trailingCap ? b - 4 : b);
}

void ScrollIndicator::draw(GfPainter& painter, const GfRect& client) const
{
    // Loaded once, so that the arithmetic below works with one value even if a tick changes the
    // field meanwhile. The check for a positive track also protects the modulo in wrapInto.
    const int track = trackLength();
    const int thumb = thumbLength();
    if (thumb <= 0 || alpha() == 0 || track <= 0 || LocalInfo::getInstance()->get(&LocalRecord::subpageReserved))
        return;
    const float p = position();
    if (!wrapping()) {
        const int free = track - thumb < 1 ? track : track - thumb;
        // Track 400, thumb 100 and position 0.5 give start 150 and an inclusive end of 249.
        const int start = static_cast<int>(static_cast<float>(free) * p);
        drawThumb(painter, client, start, start + thumb - 1, true, true);
        return;
    }
    const auto wrapInto = [track](int v) {
        // The remainder keeps the sign of v: -30 on a track of 400 stays -30 and becomes 370.
        v %= track;
        return v < 0 ? v + track : v;
    };
    // Track 400, thumb 100 and position 1.2 give start 358 and end 458, wrapped to 58; the thumb
    // is then drawn as 358 to 399 and 0 to 58.
    const int start = wrapInto(static_cast<int>(static_cast<float>(track - 1 - thumb) * p));
    const int end = wrapInto(start + thumb);
    if (end >= start) {
        drawThumb(painter, client, start, end, true, true);
        return;
    }
    // Round the end of the track: a leading cap at the start, a trailing one
    // at the end, and the body on each side of the seam where it has room
    // beside its cap.
    drawThumb(painter, client, start, track - 1, true, false, start < track - 5);
    drawThumb(painter, client, 0, end, false, true, end > 3);
}
