/*
 * Checks and stores the drawing state of a context; no pixel is touched here. Apart from creation,
 * the entry points resolve their handle through withContext(), and a value that fails its check
 * leaves the earlier setting in place. Surfaces are kept as plain pointers that the context does
 * not own, which is why c2dSurfFree() calls forget() before deleting one. Settings are not checked
 * against each other, so a rectangle may reach beyond its surface.
 */
#include "platform/C2dSoftContext.h"

#include "platform/C2dSoftSurface.h"

#include <new>

namespace {

// C2dSampler::setup() treats an angle it does not know as no rotation, so others are refused when
// they are set.
bool validRotation(uint32_t degrees)
{
    return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

// Runs apply on the context behind the handle; no context is an invalid parameter.
template <typename Apply> C2D_STATUS withContext(C2D_CONTEXT context, Apply apply)
{
    C2dSoftContext* ctx = C2dSoftContext::from(context);
    return ctx == nullptr ? C2D_STATUS_INVALID_PARAM : apply(*ctx);
}

// Sets a surface of the state from an argument that is none or a live surface.
C2D_STATUS setSurface(C2D_SURFACE handle, C2dSoftSurface*& surface)
{
    // A null handle and an unrecognised one both resolve to null, so the handle itself tells
    // clearing from an error. On an error the old surface stays set.
    C2dSoftSurface* s = C2dSoftSurface::from(handle);
    if (handle != nullptr && s == nullptr)
        return C2D_STATUS_INVALID_PARAM;
    surface = s;
    return C2D_STATUS_OK;
}

// Stores a setting that passed its check.
template <typename T> C2D_STATUS store(C2D_CONTEXT context, T C2dSoftContext::*field, T value, bool valid = true)
{
    return withContext(context, [&](C2dSoftContext& ctx) {
        // Tested after the context, but a bad context and a bad value give the same status and
        // neither writes the field.
        if (!valid)
            return C2D_STATUS_INVALID_PARAM;
        ctx.*field = value;
        return C2D_STATUS_OK;
    });
}

// The key is stored even when enable is 0, and a nonzero enable of either sign counts as on.
C2D_STATUS setKey(
    C2D_CONTEXT context, uint32_t C2dSoftContext::*key, bool C2dSoftContext::*on, uint32_t value, int enable)
{
    return withContext(context, [&](C2dSoftContext& ctx) {
        ctx.*key = value;
        ctx.*on = enable != 0;
        return C2D_STATUS_OK;
    });
}

C2D_STATUS setRect(const C2dRect* rect, bool& has, C2dRect& value)
{
    // Negative sizes are refused, but a width or height of 0 is accepted and kept as an empty
    // rectangle.
    if (rect != nullptr && (rect->width < 0 || rect->height < 0))
        return C2D_STATUS_INVALID_PARAM;
    // Null switches the rectangle off and leaves the old numbers in value, so readers must test
    // the flag first. Otherwise the rectangle is copied, and the caller's need not outlive the
    // call.
    has = rect != nullptr;
    if (has)
        value = *rect;
    return C2D_STATUS_OK;
}

} // namespace

C2dSoftContext* C2dSoftContext::from(C2D_CONTEXT handle)
{
    auto* ctx = static_cast<C2dSoftContext*>(handle);
    // The tag is read through the handle, so a handle that is not null must point to readable
    // memory.
    return ctx != nullptr && ctx->tag == c_tag ? ctx : nullptr;
}

void C2dSoftContext::forget(const C2dSoftSurface* surface)
{
    // Tested one by one, not as alternatives, since one surface may fill several of these places.
    if (src == surface)
        src = nullptr;
    if (dst == surface)
        dst = nullptr;
    if (mask == surface)
        mask = nullptr;
}

C2D_STATUS c2dCreateContext(C2D_CONTEXT* context)
{
    if (context == nullptr)
        return C2D_STATUS_INVALID_PARAM;
    *context = nullptr;
    // The sampler reserves its tables during construction, so bad_alloc can come from there as
    // well as from new itself. The caller's handle is already null and stays so on failure.
    try {
        *context = new C2dSoftContext;
    } catch (const std::bad_alloc&) {
        return C2D_STATUS_OUT_OF_MEMORY;
    }
    return C2D_STATUS_OK;
}

// Frees the context with its scratch tables; the surfaces it points to live on until
// c2dSurfFree().
C2D_STATUS c2dDestroyContext(C2D_CONTEXT context)
{
    return withContext(context, [](C2dSoftContext& ctx) {
        ctx.tag = 0;
        delete &ctx;
        return C2D_STATUS_OK;
    });
}

C2D_STATUS c2dSetSrcSurface(C2D_CONTEXT context, C2D_SURFACE surface)
{
    return withContext(context, [&](C2dSoftContext& ctx) { return setSurface(surface, ctx.src); });
}

C2D_STATUS c2dSetDstSurface(C2D_CONTEXT context, C2D_SURFACE surface)
{
    return withContext(context, [&](C2dSoftContext& ctx) { return setSurface(surface, ctx.dst); });
}

// Null is accepted as no brush. Another handle is answered with not supported, without being
// looked up, and the point is ignored.
C2D_STATUS c2dSetBrushSurface(C2D_CONTEXT context, C2D_SURFACE surface, const C2dPoint*)
{
    return withContext(
        context, [&](C2dSoftContext&) { return surface == nullptr ? C2D_STATUS_OK : C2D_STATUS_NOT_SUPPORTED; });
}

C2D_STATUS c2dSetMaskSurface(C2D_CONTEXT context, C2D_SURFACE surface, const C2dPoint* offset)
{
    return withContext(context, [&](C2dSoftContext& ctx) {
        const C2D_STATUS status = setSurface(surface, ctx.mask);
        if (status != C2D_STATUS_OK)
            return status;
        // Reached once the surface is accepted, so a bad handle keeps the old offset too. A null
        // offset resets it to 0, 0 and does not keep the previous one.
        ctx.maskOffset = offset != nullptr ? *offset : C2dPoint { 0, 0 };
        return C2D_STATUS_OK;
    });
}

C2D_STATUS c2dSetSrcRectangle(C2D_CONTEXT context, const C2dRect* rect)
{
    return withContext(context, [&](C2dSoftContext& ctx) { return setRect(rect, ctx.hasSrcRect, ctx.srcRect); });
}

C2D_STATUS c2dSetDstRectangle(C2D_CONTEXT context, const C2dRect* rect)
{
    return withContext(context, [&](C2dSoftContext& ctx) { return setRect(rect, ctx.hasDstRect, ctx.dstRect); });
}

C2D_STATUS c2dSetDstClipRect(C2D_CONTEXT context, const C2dRect* rect)
{
    return withContext(context, [&](C2dSoftContext& ctx) { return setRect(rect, ctx.hasClip, ctx.clip); });
}

C2D_STATUS c2dSetBlendMode(C2D_CONTEXT context, C2D_ALPHA_BLEND_MODE mode)
{
    return withContext(context, [&](C2dSoftContext& ctx) {
        // An unknown mode is reported as not supported, where store() would answer invalid
        // parameter.
        if (mode != C2D_ALPHA_BLEND_NONE && mode != C2D_ALPHA_BLEND_SRCOVER)
            return C2D_STATUS_NOT_SUPPORTED;
        ctx.blendMode = mode;
        return C2D_STATUS_OK;
    });
}

C2D_STATUS c2dSetGlobalAlpha(C2D_CONTEXT context, uint32_t alpha)
{
    // Values above 255 are refused, not clamped: 256 leaves the earlier alpha in force.
    return store(context, &C2dSoftContext::globalAlpha, alpha, alpha <= 255);
}

C2D_STATUS c2dSetSrcColorkey(C2D_CONTEXT context, uint32_t colorKey, int enable)
{
    return setKey(context, &C2dSoftContext::srcKey, &C2dSoftContext::srcKeyOn, colorKey, enable);
}

C2D_STATUS c2dSetDstColorkey(C2D_CONTEXT context, uint32_t colorKey, int enable)
{
    return setKey(context, &C2dSoftContext::dstKey, &C2dSoftContext::dstKeyOn, colorKey, enable);
}

C2D_STATUS c2dSetSrcRotate(C2D_CONTEXT context, uint32_t degrees)
{
    return store(context, &C2dSoftContext::srcRotate, degrees, validRotation(degrees));
}

C2D_STATUS c2dSetDstRotate(C2D_CONTEXT context, uint32_t degrees)
{
    return store(context, &C2dSoftContext::dstRotate, degrees, validRotation(degrees));
}

C2D_STATUS c2dSetRop(C2D_CONTEXT context, uint32_t rop)
{
    // Nothing is stored, since the one accepted operation is the one in force anyway.
    return withContext(
        context, [&](C2dSoftContext&) { return rop == C2D_ROP_NORMAL ? C2D_STATUS_OK : C2D_STATUS_NOT_SUPPORTED; });
}

C2D_STATUS c2dSetFgColor(C2D_CONTEXT context, uint32_t color)
{
    return store(context, &C2dSoftContext::fgColor, color);
}

C2D_STATUS c2dSetBgColor(C2D_CONTEXT context, uint32_t color)
{
    return store(context, &C2dSoftContext::bgColor, color);
}

C2D_STATUS c2dSetGradientDirection(C2D_CONTEXT context, uint32_t direction)
{
    return store(context, &C2dSoftContext::gradientDirection, direction, direction <= 7);
}

C2D_STATUS c2dSetStretchMode(C2D_CONTEXT context, uint32_t mode)
{
    return store(
        context, &C2dSoftContext::stretchMode, mode, mode == C2D_STRETCH_NEAREST || mode == C2D_STRETCH_BILINEAR);
}

// The work is done when a draw call returns: nothing is queued.
C2D_STATUS c2dFlush(C2D_CONTEXT context)
{
    return withContext(context, [](C2dSoftContext&) { return C2D_STATUS_OK; });
}

// Has nothing to wait for, for the same reason as c2dFlush(), but still reports a bad context.
C2D_STATUS c2dFinish(C2D_CONTEXT context)
{
    return withContext(context, [](C2dSoftContext&) { return C2D_STATUS_OK; });
}
