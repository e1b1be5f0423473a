/*
 * Draws one scaled blit, directly when both surface sides are within the limit, otherwise through
 * temporary surfaces in three passes: create them all, copy the source into them unscaled, then
 * scale them onto the destination. The first non-zero status ends the passes, and as the
 * destination is written in the last pass alone, a failed create or copy leaves it untouched.
 * Source and destination are cut by the same integer split, so their pieces correspond.
 */
#include "imx/C2dPainterTiling.h"

#include "imx/C2dInterface.h"

#include <algorithm>
#include <vector>

namespace c2dtiling {

// The surface length decides whether to split, the rectangle length into how many: surface 1500
// with rectangle 600 gives 2, surface 4000 with rectangle 2049 gives 3. Rounding up keeps each
// piece at 1024 pixels or less.
int pieceCount(int surfaceLength, int rectLength)
{
    if (surfaceLength <= c_maxScaledSide)
        return 1;
    return std::max(2, (rectLength + c_maxScaledSide - 1) / c_maxScaledSide);
}

C2dRect sourceRectOf(
    int srcX, int srcY, int width, int height, GfFixed scaleX, GfFixed scaleY, int sourceWidth, int sourceHeight)
{
    // With a factor of 512, srcX 100 gives 128 * 100 >> 8 = 50, and a width of 100 gives 50 source
    // pixels. Holding x to the last column leaves at least one pixel for the width, so the clamp
    // below has a valid range.
    const int64_t x = std::min<int64_t>((int64_t(65536 / scaleX) * srcX) >> 8, sourceWidth - 1);
    const int64_t y = std::min<int64_t>((int64_t(65536 / scaleY) * srcY) >> 8, sourceHeight - 1);
    const int64_t w = std::clamp<int64_t>((int64_t(width) * 256) / scaleX, 1, sourceWidth - x);
    const int64_t h = std::clamp<int64_t>((int64_t(height) * 256) / scaleY, 1, sourceHeight - y);
    return { int32_t(x), int32_t(y), int32_t(w), int32_t(h) };
}

namespace {

    struct Piece {
        C2dRect source;
        C2dRect destination;
        void* surface = nullptr;
    };

    // Piece k of n of [start, start + length).
    void split(int start, int length, int k, int n, int32_t& pieceStart, int32_t& pieceLength)
    {
        // The end of piece k is computed exactly as the start of piece k + 1, so no pixel is lost
        // or doubled: length 5 in two pieces gives 0 to 2 and 2 to 5.
        const int64_t from = int64_t(length) * k / n;
        const int64_t to = int64_t(length) * (k + 1) / n;
        pieceStart = int32_t(start + from);
        pieceLength = int32_t(to - from);
    }

} // namespace

int draw(const ScaledBlit& blit)
{
    C2dInterface* c2d = C2dInterface::getInstance();
    C2dRect sourceRect = blit.sourceRect;
    C2dRect destinationRect = blit.destinationRect;
    void* source = blit.source;
    if (blit.sourceWidth <= c_maxScaledSide && blit.sourceHeight <= c_maxScaledSide)
        return c2d->drawBlit(&source, &sourceRect, blit.destination, &destinationRect, &destinationRect, 0,
            blit.globalAlpha, blit.blend, nullptr, nullptr);

    const int columns = pieceCount(blit.sourceWidth, sourceRect.width);
    const int rows = pieceCount(blit.sourceHeight, sourceRect.height);
    std::vector<Piece> pieces;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Piece piece;
            split(sourceRect.x, sourceRect.width, column, columns, piece.source.x, piece.source.width);
            split(sourceRect.y, sourceRect.height, row, rows, piece.source.y, piece.source.height);
            split(destinationRect.x, destinationRect.width, column, columns, piece.destination.x,
                piece.destination.width);
            split(destinationRect.y, destinationRect.height, row, rows, piece.destination.y, piece.destination.height);
            // A piece that covers no destination pixel has nothing to draw.
            if (piece.source.width > 0 && piece.source.height > 0 && piece.destination.width > 0
                && piece.destination.height > 0)
                pieces.push_back(piece);
        }
    }

    int status = 0;
    for (Piece& piece : pieces) {
        status = c2d->createSurface(
            &piece.surface, unsigned(piece.source.width), unsigned(piece.source.height), 4, nullptr);
        if (status != 0 || piece.surface == nullptr) {
            status = status != 0 ? status : C2D_STATUS_OUT_OF_MEMORY;
            break;
        }
    }
    for (size_t i = 0; status == 0 && i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        C2dRect whole { 0, 0, piece.source.width, piece.source.height };
        // Equal sizes and no blending make this a plain copy; the caller's alpha and blend mode
        // are applied once, in the next pass.
        status = c2d->drawBlit(
            &source, &piece.source, &piece.surface, &whole, &whole, 0, 255, C2D_ALPHA_BLEND_NONE, nullptr, nullptr);
    }
    for (size_t i = 0; status == 0 && i < pieces.size(); ++i) {
        Piece& piece = pieces[i];
        C2dRect whole { 0, 0, piece.source.width, piece.source.height };
        status = c2d->drawBlit(&piece.surface, &whole, blit.destination, &piece.destination, &piece.destination, 0,
            blit.globalAlpha, blit.blend, nullptr, nullptr);
    }
    // Runs after a failure too; pieces whose surface was never created still hold null.
    for (Piece& piece : pieces)
        if (piece.surface != nullptr)
            c2d->destroySurface(&piece.surface);
    return status;
}

} // namespace c2dtiling
