// One scaled blit of a source rectangle onto a destination rectangle, split
// so that no scaling blit reads a surface larger than c_maxScaledSide in a
// direction: a bigger source is first copied, unscaled, piece by piece into
// temporary surfaces (two side by side, two one above the other, or four,
// more only for sources beyond twice the limit), and each piece is then
// scaled onto its share of the destination. Pieces split by integer halves
// (in general k x length / n), the later piece taking the remainder.
#pragma once

#include "graphics/GfFixed.h"
#include "platform/C2dLibrary.h"

#include <cstdint>

namespace c2dtiling {

constexpr int c_maxScaledSide = 1024;

struct ScaledBlit {
    void* source = nullptr; // surface handle
    int sourceWidth = 0; // the surface's size
    int sourceHeight = 0;
    C2dRect sourceRect {};
    void** destination = nullptr;
    C2dRect destinationRect {};
    uint8_t globalAlpha = 255;
    C2D_ALPHA_BLEND_MODE blend = C2D_ALPHA_BLEND_NONE;
};

// The blitter's status: 0 when every blit succeeded. Temporary surfaces are
// always destroyed.
int draw(const ScaledBlit& blit);

// The source pixels of the scaled-pixel rectangle (srcX, srcY, width,
// height) of a source of that size scaled by the factors (each 1 to 65536),
// kept on the surface.
C2dRect sourceRectOf(
    int srcX, int srcY, int width, int height, GfFixed scaleX, GfFixed scaleY, int sourceWidth, int sourceHeight);

// The pieces one direction of a source of that surface length and rectangle
// length is split into.
int pieceCount(int surfaceLength, int rectLength);

} // namespace c2dtiling
