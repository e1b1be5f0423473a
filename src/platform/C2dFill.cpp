// c2dDrawRect: a fill with the foreground colour, stored as it is or combined
// with the destination like a blit of a source of that one colour.
#include "platform/C2dGeometry.h"
#include "platform/C2dPixel.h"
#include "platform/C2dRowOps.h"
#include "platform/C2dSoftContext.h"
#include "platform/C2dSoftSurface.h"

#include <cstring>

namespace {

// Clips the destination rectangle to a region, then draws it in one of three ways: the colour
// stored outright, one scaled colour added over a dimmed destination, or a blend weighted pixel by
// pixel. The last two go through the context's C2dTarget, which is begun with the region first and
// then handed each row back with store. Unusable state is refused before any pixel changes, while
// an empty region counts as success.
constexpr uint32_t c_knownParams = C2D_PARAM_FILL_BIT | C2D_PARAM_BLEND_BIT | C2D_PARAM_CLIP_BIT;

void storeColor(C2dSoftSurface& dst, const C2dRegion& region, uint32_t color)
{
    const int32_t n = region.width();
    for (int32_t y = region.y0; y < region.y1; ++y) {
        uint8_t* p = dst.row(y);
        switch (dst.format) {
        case C2D_COLOR_ARGB8888:
            c2d::rows::fill(reinterpret_cast<uint32_t*>(p) + region.x0, n, color);
            break;
        case C2D_COLOR_RGB565:
            c2d::rows::fill(reinterpret_cast<uint16_t*>(p) + region.x0, n, c2d::pack565(color));
            break;
        // Only A8 gets here, because c2dDrawRect has refused the undrawable formats; its value
        // sits in the colour's top byte.
        default:
            std::memset(p + region.x0, static_cast<int>(color >> 24), static_cast<size_t>(n));
            break;
        }
    }
}

} // namespace

C2D_STATUS c2dDrawRect(C2D_CONTEXT context, uint32_t params)
{
    C2dSoftContext* ctx = C2dSoftContext::from(context);
    if (ctx == nullptr || ctx->dst == nullptr)
        return C2D_STATUS_INVALID_PARAM;
    C2dSoftSurface& dst = *ctx->dst;
    if (!c2d::isDrawable(dst.format) || (ctx->mask != nullptr && ctx->mask->format != C2D_COLOR_A8)
        || (params & ~c_knownParams) != 0 || (params & C2D_PARAM_FILL_BIT) == 0)
        return C2D_STATUS_NOT_SUPPORTED;

    const C2dRect rect = ctx->hasDstRect ? ctx->dstRect : c2d::wholeSurface(dst);
    C2dRegion region = c2d::regionOn(dst, rect);
    if ((params & C2D_PARAM_CLIP_BIT) != 0 && ctx->hasClip)
        c2d::intersect(region, ctx->clip);
    if (region.empty())
        return C2D_STATUS_OK;

    // On a mask the colour's low byte is the value; it reads as that alpha.
    const uint32_t color = dst.format == C2D_COLOR_A8 ? (ctx->fgColor & 0xFFu) << 24 : ctx->fgColor;
    const bool blending = (params & C2D_PARAM_BLEND_BIT) != 0;
    const bool srcOver = blending && ctx->blendMode == C2D_ALPHA_BLEND_SRCOVER;
    // Without the blend bit k is 255 and srcOver false, so inverse below becomes 0 and even a
    // translucent colour is stored unchanged.
    const uint32_t k = blending ? ctx->globalAlpha : 255;
    const c2d::ColorKey dstKey = c2d::colorKeyFor(dst.format, ctx->dstKey);
    C2dTarget& target = ctx->target;
    // The mask hangs on the unclipped rectangle's corner, so whatever clipping cut off is added to
    // the offset: rect.x -10, region.x0 0 and offset 5 start at mask column 15.
    target.begin(dst, region, ctx->mask, int64_t { ctx->maskOffset.x } + (region.x0 - int64_t { rect.x }),
        int64_t { ctx->maskOffset.y } + (region.y0 - int64_t { rect.y }), ctx->dstKeyOn ? &dstKey : nullptr);
    const int32_t n = region.width();

    if (!target.hasCoverage()) {
        const uint32_t scaled = c2d::mulChannels(color, k);
        // For colour alpha 128 and k 128, scaled alpha is 64, so the destination keeps 191/255
        // under source over but 127/255 under mode none.
        const uint32_t inverse = 255 - (srcOver ? scaled >> 24 : k);
        // At inverse 0 the destination drops out and need not be read; scaled 0 with inverse 255
        // would leave each pixel as it was, so that case draws nothing.
        if (inverse == 0) {
            storeColor(dst, region, scaled);
        } else if (scaled != 0 || inverse != 255) {
            for (int32_t y = region.y0; y < region.y1; ++y) {
                c2d::rows::fillBlend(target.row(y, true), n, scaled, inverse);
                target.store(y);
            }
        }
        return C2D_STATUS_OK;
    }

    uint32_t* s = target.sourceRow();
    c2d::rows::fill(s, n, color);
    for (int32_t y = region.y0; y < region.y1; ++y) {
        uint32_t* d = target.row(y, true);
        // Coverage is worked out from the destination row, so it has to come before the blend
        // overwrites d.
        const uint8_t* cover = target.coverage(y, d);
        srcOver ? c2d::rows::blendCoverage<true>(s, d, n, k, cover)
                : c2d::rows::blendCoverage<false>(s, d, n, k, cover);
        target.store(y);
    }
    return C2D_STATUS_OK;
}
