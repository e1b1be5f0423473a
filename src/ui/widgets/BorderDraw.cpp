// Border drawing: the nine-piece frame of a state's border style, once with
// the style's ready pieces and once with its alpha pieces tinted in the
// border colour (tinted pieces come from the colorized cache, so a redraw
// only blits). Edges run between their corners; an edge one pixel across is
// drawn as lines, one per pixel of its cross section, instead of a tile per
// pixel of its length.
#include "ui/widgets/Border.h"

#include "base/Logger.h"
#include "graphics/BorderBitmaps.h"
#include "graphics/BorderData.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfOffscreenPainter.h"
#include "resources/BorderManager.h"
#include "ui/widgets/HeldImageRow.h"

#include <algorithm>

namespace {

using B = BorderBitmaps;

bool painted(const GfImage* image)
{
    return image && image->hasPixels() && image->getWidth() > 0 && image->getHeight() > 0;
}

GfRgb pixelAt(const GfImage& image, int x, int y)
{
    const HeldImageRow held(image, y);
    const auto* row = reinterpret_cast<const GfRgb*>(held.get());
    return row ? row[x] : 0;
}

// The size a corner takes in either layer: its ready piece, else its alpha
// piece; 0 x 0 when it has neither.
struct Size {
    int width = 0;
    int height = 0;
};

Size cornerSize(const BorderBitmaps& border, B::Corner corner)
{
    const GfImage* piece = painted(border.corner(corner)) ? border.corner(corner) : border.cornerAlpha(corner);
    return painted(piece) ? Size { piece->getWidth(), piece->getHeight() } : Size {};
}

// An edge along its side from start to end (exclusive), at the cross
// position `at`; tiles with a cut last copy, or lines for a one-pixel piece.
void drawEdge(GfOffscreenPainter& painter, const GfImage* piece, bool horizontal, int at, int start, int end)
{
    if (!painted(piece) || end <= start)
        return;
    const int length = horizontal ? piece->getWidth() : piece->getHeight();
    const int cross = horizontal ? piece->getHeight() : piece->getWidth();
    if (length == 1) {
        for (int i = 0; i < cross; ++i) {
            const GfRgb colour = horizontal ? pixelAt(*piece, 0, i) : pixelAt(*piece, i, 0);
            if (horizontal)
                painter.drawLine(start, at + i, end - 1, at + i, colour);
            else
                painter.drawLine(at + i, start, at + i, end - 1, colour);
        }
        return;
    }
    for (int p = start; p < end; p += length) {
        const int cut = std::min(length, end - p);
        if (horizontal)
            painter.drawImage(p, at, piece, 0, 0, cut, cross);
        else
            painter.drawImage(at, p, piece, 0, 0, cross, cut);
    }
}

// The nine-piece layout over rect (relative to the painter's image) with
// the corner sizes of the whole border, so that both layers line up. The
// pieces are asked for one at a time, just before they are drawn: a tinted
// piece is the cache's, and nothing is inserted between asking and drawing.
template <class Corner, class Edge>
void drawPieces(GfOffscreenPainter& painter, const GfRect& rect, const BorderBitmaps& border, Corner corner, Edge edge)
{
    const int w = rect.right + 1 - rect.left;
    const int h = rect.bottom + 1 - rect.top;
    const Size c0 = cornerSize(border, B::TopLeft);
    const Size c1 = cornerSize(border, B::TopRight);
    const Size c2 = cornerSize(border, B::BottomLeft);
    const Size c3 = cornerSize(border, B::BottomRight);
    const auto crossOf = [](const GfImage* piece, bool horizontal) {
        return !painted(piece) ? 0 : horizontal ? piece->getHeight() : piece->getWidth();
    };
    if (const GfImage* piece = edge(B::Left))
        drawEdge(painter, piece, false, rect.left, rect.top + c0.height, rect.top + h - c2.height);
    if (const GfImage* piece = edge(B::Right))
        drawEdge(painter, piece, false, rect.left + w - crossOf(piece, false), rect.top + c1.height,
            rect.top + h - c3.height);
    if (const GfImage* piece = edge(B::Top))
        drawEdge(painter, piece, true, rect.top, rect.left + c0.width, rect.left + w - c1.width);
    if (const GfImage* piece = edge(B::Bottom))
        drawEdge(
            painter, piece, true, rect.top + h - crossOf(piece, true), rect.left + c2.width, rect.left + w - c3.width);
    const struct {
        B::Corner corner;
        bool right;
        bool bottom;
    } places[] = { { B::TopLeft, false, false }, { B::TopRight, true, false }, { B::BottomLeft, false, true },
        { B::BottomRight, true, true } };
    for (const auto& place : places) {
        const GfImage* piece = corner(place.corner);
        if (!painted(piece))
            continue;
        const int x = place.right ? rect.left + w - piece->getWidth() : rect.left;
        const int y = place.bottom ? rect.top + h - piece->getHeight() : rect.top;
        painter.drawImage(x, y, piece, 0, 0, piece->getWidth(), piece->getHeight());
    }
}

} // namespace

std::shared_ptr<const BorderBitmaps> Border::loadBorderData(const GfString& named) const
{
    const GfString& name = named.empty() ? m_style : named;
    if (name.empty())
        return nullptr;
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    if (std::shared_ptr<const BorderBitmaps> found = cache->shareBorderData(name))
        return found->isLoaded() ? found : nullptr;
    auto* data = new BorderData(name, *BorderManager::getInstance());
    if (!data->isLoaded()) {
        Logger::Instance()->Log(LogCat::Border, LogLevel::Warn, "Border::loadBorderData(): invalid border creation");
        delete data;
        return nullptr;
    }
    if (!cache->insertBorderData(name, data)) {
        Logger::Instance()->Log(
            LogCat::Border, LogLevel::Warn, "Border::loadBorderData(): data too big to fit in cache");
        delete data;
        return nullptr;
    }
    return cache->shareBorderData(name);
}

void Border::draw(GfOffscreenPainter& painter, const GfRect& rect, const BorderBitmaps& border) const
{
    drawPieces(
        painter, rect, border, [&](B::Corner c) -> const GfImage* { return border.corner(c); },
        [&](B::Edge e) -> const GfImage* { return border.edge(e); });
}

void Border::drawColored(
    GfOffscreenPainter& painter, const GfRect& rect, const BorderBitmaps& border, const GfString& named) const
{
    const GfString& name = named.empty() ? m_style : named;
    const auto tinted = [&](const GfImage* mask, uint32_t piece) -> const GfImage* {
        return painted(mask) ? buildImage(nullptr, mask, m_colour, name, piece) : nullptr;
    };
    drawPieces(
        painter, rect, border,
        [&](B::Corner c) { return tinted(border.cornerAlpha(c), c_firstCorner + static_cast<uint32_t>(c)); },
        [&](B::Edge e) { return tinted(border.edgeAlpha(e), c_firstEdge + static_cast<uint32_t>(e)); });
}
