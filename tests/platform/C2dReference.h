// A plain model of what the blitter draws, pixel by pixel in floating point:
// the source picture is turned a quarter at a time, scaled by sampling pixel
// centres, then blended into the destination. The library is checked against
// it within a rounding tolerance.
#pragma once

#include "platform/C2dLibrary.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace c2dtest {

// A picture in one surface format: pixels as stored (the ARGB word, the 565
// word or the mask byte), row by row.
struct Picture {
    uint32_t format = C2D_COLOR_ARGB8888;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Premultiplied channels b, g, r, a in 0..255.
struct Color {
    double c[4] = { 0, 0, 0, 0 };
};

Color decode(uint32_t format, uint32_t stored);
uint32_t encode(uint32_t format, const Color& color);

// Deterministic pictures: premultiplied pixels, a quarter clear, a quarter
// opaque; every third pixel on a diagonal is key (when given).
Picture pattern(uint32_t format, int width, int height, uint32_t seed, std::optional<uint32_t> key = {});

// Every member has an initializer, so a designated initializer may leave any
// of them out.
struct DrawState {
    std::optional<C2dRect> srcRect {};
    std::optional<C2dRect> dstRect {};
    std::optional<C2dRect> clip {};
    uint32_t rotation = 0; // total, degrees
    uint32_t blend = C2D_ALPHA_BLEND_NONE;
    uint32_t globalAlpha = 255;
    bool bilinear = false;
    std::optional<uint32_t> srcKey {};
    std::optional<uint32_t> dstKey {};
    const Picture* mask = nullptr;
    C2dPoint maskOffset { 0, 0 };
};

// What a blit of src into dst leaves in dst.
Picture referenceBlit(const Picture& src, const Picture& dst, const DrawState& state);
// What a fill with colour (the foreground colour) and the c2dDrawRect params leaves.
Picture referenceFill(const Picture& dst, uint32_t color, uint32_t params, const DrawState& state);

// The largest difference of a channel between two pictures of one format, in
// the format's own units.
int largestDifference(const Picture& a, const Picture& b);

} // namespace c2dtest
