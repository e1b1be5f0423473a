// c2dDrawBlit: checks the state, narrows the destination to what gets drawn,
// then takes the fastest of three paths: row copies of the source as stored,
// gathering copies (rotation or scaling without conversion or blending), and
// the general row pipeline (fetch and convert a source row, blend it into the
// widened destination row under the row's coverage).
#include "platform/C2dGeometry.h"
#include "platform/C2dPixel.h"
#include "platform/C2dRowOps.h"
#include "platform/C2dSoftContext.h"
#include "platform/C2dSoftSurface.h"

#include <algorithm>
#include <cstring>

namespace {

// A plain copy this large from device memory to device memory (the
// caller's, with a physical address: the display's pages and off-screen
// buffers, which the panel maps write-combined and its blitter copies
// between without the processor's caches) goes around the caches: what it
// writes is read next on another core (the composition buffer the flip
// reads) or by the display alone, and a cached store would first fetch each
// old line, and invalidate it where the other core holds it. A copy from
// other memory (a picture onto the drawing buffer) stays cached, for the
// drawing that follows on the same core.
constexpr size_t c_streamBytes = 1 << 20;

// Destination rows run bottom-up when they would otherwise overwrite source
// rows still to be read.
struct RowOrder {
    int32_t count;
    bool bottomUp;
    int32_t at(int32_t i) const { return bottomUp ? count - 1 - i : i; }
};

// Copies of the source pixels as stored, through the sampler's offsets. A
// quarter turn reads columns: tiles keep the source cache lines in use while
// a tile's destination rows consume them.
template <typename Pixel>
void gatherCopy(const C2dSampler& sampler, C2dSoftSurface& dst, const C2dRegion& region, bool quarterTurn)
{
    const int32_t width = region.width(), height = region.height();
    const uint8_t* base = sampler.base();
    const int32_t* columns = sampler.columnOffsets();
    auto copyRows = [&](int32_t rowFrom, int32_t rowTo, int32_t colFrom, int32_t colTo) {
        for (int32_t r = rowFrom; r < rowTo; ++r) {
            const uint8_t* s = base + sampler.rowOffset(r);
            auto* d = reinterpret_cast<Pixel*>(dst.row(region.y0 + r)) + region.x0;
            auto at = [&](int32_t c) { return *reinterpret_cast<const Pixel*>(s + columns[c]); };
            int32_t c = colFrom;
            // Four loads ahead of their stores, so that no load waits behind a
            // store it might alias.
            for (; c + 4 <= colTo; c += 4) {
                const Pixel four[4] = { at(c), at(c + 1), at(c + 2), at(c + 3) };
                std::memcpy(d + c, four, sizeof four);
            }
            for (; c < colTo; ++c)
                d[c] = at(c);
        }
    };
    if (!quarterTurn) {
        copyRows(0, height, 0, width);
        return;
    }
    constexpr int32_t tileRows = 64 / sizeof(Pixel); // one source cache line across
    constexpr int32_t tileColumns = 64;
    for (int32_t r = 0; r < height; r += tileRows)
        for (int32_t c = 0; c < width; c += tileColumns)
            copyRows(r, std::min(height, r + tileRows), c, std::min(width, c + tileColumns));
}

bool onDevice(const C2dSoftSurface& surface)
{
    return (surface.flags & C2D_SURFACE_CALLER_MEMORY) != 0 && surface.buffer != nullptr;
}

C2D_STATUS copyAsStored(const C2dSampler& sampler, C2dSoftSurface& dst, const C2dRegion& region, uint32_t rotation,
    const RowOrder& order, bool overlap, bool deviceToDevice)
{
    const uint32_t bpp = dst.bytesPerPixel();
    if (sampler.identity()) {
        const size_t bytes = static_cast<size_t>(region.width()) * bpp;
        const size_t total = bytes * static_cast<size_t>(order.count);
        if (!overlap && deviceToDevice && total >= c_streamBytes) {
            auto rowAt = [&](int32_t r) { return dst.row(region.y0 + r) + static_cast<ptrdiff_t>(region.x0) * bpp; };
            // Rows that follow each other in both surfaces make one block.
            if (order.count == 1
                || (sampler.identityRow(1) - sampler.identityRow(0) == static_cast<ptrdiff_t>(bytes)
                    && dst.stride == bytes)) {
                c2d::rows::copyStreaming(sampler.identityRow(0), rowAt(0), total);
            } else {
                for (int32_t r = 0; r < order.count; ++r)
                    c2d::rows::copyStreaming(sampler.identityRow(r), rowAt(r), bytes);
            }
            c2d::rows::streamFence();
            return C2D_STATUS_OK;
        }
        for (int32_t i = 0; i < order.count; ++i) {
            const int32_t r = order.at(i);
            uint8_t* d = dst.row(region.y0 + r) + static_cast<ptrdiff_t>(region.x0) * bpp;
            if (overlap)
                std::memmove(d, sampler.identityRow(r), bytes);
            else
                c2d::rows::copy(sampler.identityRow(r), d, bytes);
        }
        return C2D_STATUS_OK;
    }
    const bool quarterTurn = rotation == 90 || rotation == 270;
    switch (bpp) {
    case 4:
        gatherCopy<uint32_t>(sampler, dst, region, quarterTurn);
        break;
    case 2:
        gatherCopy<uint16_t>(sampler, dst, region, quarterTurn);
        break;
    default:
        gatherCopy<uint8_t>(sampler, dst, region, quarterTurn);
        break;
    }
    return C2D_STATUS_OK;
}

// The general path, row by row: the source row converted (or read in
// place), then stored, or blended under the row's coverage.
C2D_STATUS convertAndBlend(C2dSoftContext& ctx, const C2dSoftSurface& src, const C2dSoftSurface& dst,
    const C2dRegion& region, const RowOrder& order, bool overlap, bool srcOver, bool plainCopy)
{
    const C2dSampler& sampler = ctx.sampler;
    C2dTarget& target = ctx.target;
    const uint32_t k = ctx.globalAlpha;
    const c2d::ColorKey srcKey = c2d::colorKeyFor(src.format, ctx.srcKey);
    const int32_t n = region.width();
    const bool direct = sampler.identity() && src.format == C2D_COLOR_ARGB8888 && !overlap;
    for (int32_t i = 0; i < order.count; ++i) {
        const int32_t r = order.at(i);
        const int32_t y = region.y0 + r;
        if (plainCopy && dst.format == C2D_COLOR_ARGB8888) {
            sampler.fetch(r, target.row(y, false)); // straight into the destination row
            continue;
        }
        const uint32_t* s;
        if (direct) {
            s = reinterpret_cast<const uint32_t*>(sampler.identityRow(r));
        } else {
            sampler.fetch(r, target.sourceRow());
            s = target.sourceRow();
        }
        if (plainCopy) {
            target.write(y, s);
            continue;
        }
        uint32_t* d = target.row(y, true);
        uint8_t* cover = target.coverage(y, d, ctx.srcKeyOn);
        if (ctx.srcKeyOn)
            for (int32_t j = 0; j < n; ++j)
                if (srcKey.matches(s[j]))
                    cover[j] = 0;
        if (cover != nullptr)
            srcOver ? c2d::rows::blendCoverage<true>(s, d, n, k, cover)
                    : c2d::rows::blendCoverage<false>(s, d, n, k, cover);
        else
            srcOver ? c2d::rows::blend<true>(s, d, n, k) : c2d::rows::blend<false>(s, d, n, k);
        target.store(y);
    }
    return C2D_STATUS_OK;
}

} // namespace

C2D_STATUS c2dDrawBlit(C2D_CONTEXT context)
{
    C2dSoftContext* ctx = C2dSoftContext::from(context);
    if (ctx == nullptr || ctx->src == nullptr || ctx->dst == nullptr)
        return C2D_STATUS_INVALID_PARAM;
    C2dSoftSurface& src = *ctx->src;
    C2dSoftSurface& dst = *ctx->dst;
    if (!c2d::isDrawable(src.format) || !c2d::isDrawable(dst.format)
        || (ctx->mask != nullptr && ctx->mask->format != C2D_COLOR_A8))
        return C2D_STATUS_NOT_SUPPORTED;

    const C2dRect srcRect = ctx->hasSrcRect ? ctx->srcRect : c2d::wholeSurface(src);
    const C2dRect dstRect = ctx->hasDstRect ? ctx->dstRect : c2d::wholeSurface(dst);
    if (dstRect.width == 0 || dstRect.height == 0)
        return C2D_STATUS_OK;
    if (srcRect.width == 0 || srcRect.height == 0)
        return C2D_STATUS_INVALID_PARAM;
    const uint32_t rotation = (ctx->srcRotate + ctx->dstRotate) % 360;

    C2dRegion region = c2d::regionOn(dst, dstRect);
    if (ctx->hasClip)
        c2d::intersect(region, ctx->clip);
    const bool bilinear = ctx->stretchMode == C2D_STRETCH_BILINEAR && !ctx->srcKeyOn;
    if (region.empty() || !ctx->sampler.setup(src, srcRect, rotation, dstRect, region, bilinear))
        return C2D_STATUS_OK;
    const C2dSampler& sampler = ctx->sampler;

    const bool overlap = &src == &dst && c2d::overlaps(region, sampler.readArea());
    if (overlap && !sampler.identity())
        return C2D_STATUS_NOT_SUPPORTED;
    const RowOrder order { region.height(), overlap && dstRect.y > srcRect.y };

    const uint32_t k = ctx->globalAlpha;
    // An opaque source over the destination at full strength is a copy.
    const bool srcOver = ctx->blendMode == C2D_ALPHA_BLEND_SRCOVER && !(src.format == C2D_COLOR_RGB565 && k == 255);
    const c2d::ColorKey dstKey = c2d::colorKeyFor(dst.format, ctx->dstKey);
    C2dTarget& target = ctx->target;
    target.begin(dst, region, ctx->mask, int64_t { ctx->maskOffset.x } + (region.x0 - int64_t { dstRect.x }),
        int64_t { ctx->maskOffset.y } + (region.y0 - int64_t { dstRect.y }), ctx->dstKeyOn ? &dstKey : nullptr);
    const bool coverage = target.hasCoverage() || ctx->srcKeyOn;
    const bool plainCopy = !srcOver && k == 255 && !coverage;

    if (plainCopy && src.format == dst.format && !sampler.filtered())
        return copyAsStored(sampler, dst, region, rotation, order, overlap, onDevice(src) && onDevice(dst));

    return convertAndBlend(*ctx, src, dst, region, order, overlap, srcOver, plainCopy);
}
