// The 2D blitter library: a context holds the drawing state (surfaces,
// rectangles, blend mode, global alpha, mask, colour keys, rotation, colours),
// and two drawing calls use it: c2dDrawBlit copies the source rectangle into
// the destination rectangle, c2dDrawRect fills the destination rectangle.
// Surfaces are rectangles of pixels in memory the library allocates or the
// caller supplies.
//
// This is the software blitter for boards and hosts without a 2D GPU. Its
// calls are shaped like those of a hardware blitter (set state, draw, flush,
// finish) so that the one class that drives the blitter does not care which
// it has. Here the work is complete when a draw call returns; c2dFlush and
// c2dFinish only check their context.
//
// Pixels. Colour surfaces hold premultiplied alpha: a colour channel never
// exceeds its alpha (the library copies pixels that break this rule as they
// are and saturates where it blends them). ARGB 8888 is the 32-bit word
// 0xAARRGGBB in native byte order; RGB 565 is opaque; an 8-bit alpha mask
// holds one coverage byte per pixel and reads as premultiplied black of that
// alpha.
//
// Blending (s source, d destination, ga global alpha, m the mask byte or 255,
// all scaled to 0..1; k = ga * m):
//   C2D_ALPHA_BLEND_NONE     d = s * k + d * (1 - k)        (k = 1: plain copy)
//   C2D_ALPHA_BLEND_SRCOVER  d = s * k + d * (1 - sA * k)
// A source colour key leaves the destination unchanged where the source pixel
// as stored matches the key (colour bits, alpha ignored; for an alpha mask its
// byte against the key's low byte); a destination colour key lets the
// destination change only where it matches the key the same way.
//
// Geometry. Rectangles are {x, y, width, height}. A null source or
// destination rectangle means the whole surface. Rotation (the source
// rotation and the destination rotation add up, in degrees 0, 90, 180, 270)
// turns the source counter-clockwise before it is scaled into the destination
// rectangle: with 90 the top row of the source becomes the left column of the
// destination, so a 90 degree blit takes a destination rectangle of the
// source's height by its width when it does not scale. Scaling maps pixel
// centres; stretch mode 0 takes the nearest source pixel, 1 filters
// bilinearly (blits with a source colour key always take the nearest pixel).
// Parts of the source rectangle outside its surface are not read: the
// destination pixels that would sample them stay unchanged. The destination is
// limited to its surface and, for blits, to the clip rectangle when one is
// set. The mask surface (8-bit alpha) lies over the destination rectangle,
// shifted by the mask offset; outside the mask nothing is drawn.
//
// Limits: surfaces of 1 to 4096 pixels in each direction. Drawing reads and
// writes ARGB 8888, RGB 565 and 8-bit alpha-mask surfaces; the other formats
// can be allocated and locked but give C2D_STATUS_NOT_SUPPORTED when drawn.
// Blits within one surface are exact when they neither scale nor rotate, even
// when the rectangles overlap; an overlapping one that scales or rotates is
// refused with C2D_STATUS_NOT_SUPPORTED.
//
// Concurrency: a context and the surfaces it draws are used by one thread at a
// time; the caller serialises. Surface allocation, locking and freeing need a
// context too but touch no state shared between contexts.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* C2D_CONTEXT;
typedef void* C2D_SURFACE;

typedef enum {
    C2D_STATUS_OK = 0,
    C2D_STATUS_FAILED = 1,
    C2D_STATUS_NOT_SUPPORTED = 2,
    C2D_STATUS_OUT_OF_MEMORY = 3,
    C2D_STATUS_INVALID_PARAM = 4
} C2D_STATUS;

typedef enum {
    C2D_COLOR_A1 = 0,
    C2D_COLOR_A4 = 1,
    C2D_COLOR_A8 = 2,
    C2D_COLOR_8 = 3,
    C2D_COLOR_ARGB4444 = 4,
    C2D_COLOR_RGBA4444 = 5,
    C2D_COLOR_ARGB1555 = 6,
    C2D_COLOR_RGBA5551 = 7,
    C2D_COLOR_RGB565 = 8,
    C2D_COLOR_ARGB8888 = 9,
    C2D_COLOR_RGBA8888 = 10,
    C2D_COLOR_ABGR8888 = 11,
    C2D_COLOR_BGR888 = 12
} C2D_COLORFORMAT;

typedef enum { C2D_ALPHA_BLEND_NONE = 0, C2D_ALPHA_BLEND_SRCOVER = 1 } C2D_ALPHA_BLEND_MODE;

typedef enum { C2D_STRETCH_NEAREST = 0, C2D_STRETCH_BILINEAR = 1 } C2D_STRETCH_MODE;

// Surface flags.
enum {
    // The surface lies over memory the caller supplies: host is its CPU
    // address (required here), buffer its device address (kept, not used).
    C2D_SURFACE_CALLER_MEMORY = 1
};

// Bits of the c2dDrawRect parameter.
enum {
    C2D_PARAM_FILL_BIT = 0x01, // fill with the foreground colour
    C2D_PARAM_BLEND_BIT = 0x20, // combine by blend mode and global alpha; without it the colour is stored
    C2D_PARAM_CLIP_BIT = 0x40 // limit the fill by the clip rectangle of the blits as well
};

// The normal raster operation (source for blits, foreground colour for fills),
// the only one this library draws.
enum { C2D_ROP_NORMAL = 0xF0F0 };

typedef struct C2dRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} C2dRect;

typedef struct C2dPoint {
    int32_t x;
    int32_t y;
} C2dPoint;

// What c2dSurfAlloc takes and completes: a stride of 0 is chosen by the
// library (rows of library memory start on 32-byte boundaries).
typedef struct C2dSurfaceDef {
    uint32_t format; // C2D_COLORFORMAT
    uint32_t width;
    uint32_t height;
    uint32_t stride; // bytes per row
    void* buffer; // device address of caller memory, or null
    void* host; // CPU address of caller memory, or null
    uint32_t flags; // 0 or C2D_SURFACE_CALLER_MEMORY
} C2dSurfaceDef;

C2D_STATUS c2dCreateContext(C2D_CONTEXT* context);
C2D_STATUS c2dDestroyContext(C2D_CONTEXT context);

C2D_STATUS c2dSurfAlloc(C2D_CONTEXT context, C2D_SURFACE* surface, C2dSurfaceDef* def);
C2D_STATUS c2dSurfFree(C2D_CONTEXT context, C2D_SURFACE surface);
// Locks nest; each lock needs one unlock. The address stays valid while the
// surface lives; the lock marks the time the CPU may use it.
C2D_STATUS c2dSurfLock(C2D_CONTEXT context, C2D_SURFACE surface, void** host);
C2D_STATUS c2dSurfUnlock(C2D_CONTEXT context, C2D_SURFACE surface);
// The surface's definition as allocated (host is the CPU address).
C2D_STATUS c2dSurfQuery(C2D_CONTEXT context, C2D_SURFACE surface, C2dSurfaceDef* def);

// State setters; a null surface or rectangle clears that state. The context
// forgets a surface when it is freed through it.
C2D_STATUS c2dSetSrcSurface(C2D_CONTEXT context, C2D_SURFACE surface);
C2D_STATUS c2dSetDstSurface(C2D_CONTEXT context, C2D_SURFACE surface);
// Pattern brushes are not drawn: only a null brush is accepted.
C2D_STATUS c2dSetBrushSurface(C2D_CONTEXT context, C2D_SURFACE surface, const C2dPoint* offset);
// The mask's offset is where the destination rectangle's corner falls in the
// mask; a null offset is {0, 0}.
C2D_STATUS c2dSetMaskSurface(C2D_CONTEXT context, C2D_SURFACE surface, const C2dPoint* offset);
C2D_STATUS c2dSetSrcRectangle(C2D_CONTEXT context, const C2dRect* rect);
C2D_STATUS c2dSetDstRectangle(C2D_CONTEXT context, const C2dRect* rect);
C2D_STATUS c2dSetDstClipRect(C2D_CONTEXT context, const C2dRect* rect);
C2D_STATUS c2dSetBlendMode(C2D_CONTEXT context, C2D_ALPHA_BLEND_MODE mode);
C2D_STATUS c2dSetGlobalAlpha(C2D_CONTEXT context, uint32_t alpha);
C2D_STATUS c2dSetSrcColorkey(C2D_CONTEXT context, uint32_t colorKey, int enable);
C2D_STATUS c2dSetDstColorkey(C2D_CONTEXT context, uint32_t colorKey, int enable);
C2D_STATUS c2dSetSrcRotate(C2D_CONTEXT context, uint32_t degrees);
C2D_STATUS c2dSetDstRotate(C2D_CONTEXT context, uint32_t degrees);
C2D_STATUS c2dSetRop(C2D_CONTEXT context, uint32_t rop);
// Colours are premultiplied 0xAARRGGBB; on an alpha-mask destination the
// foreground colour's low byte is the mask value a fill writes.
C2D_STATUS c2dSetFgColor(C2D_CONTEXT context, uint32_t color);
// Kept for the calling sequence: nothing drawn here uses the background colour.
C2D_STATUS c2dSetBgColor(C2D_CONTEXT context, uint32_t color);
// Directions 0 to 7 (45 degree steps) are kept; no gradient is drawn.
C2D_STATUS c2dSetGradientDirection(C2D_CONTEXT context, uint32_t direction);
C2D_STATUS c2dSetStretchMode(C2D_CONTEXT context, uint32_t mode);

C2D_STATUS c2dDrawBlit(C2D_CONTEXT context);
C2D_STATUS c2dDrawRect(C2D_CONTEXT context, uint32_t params);

C2D_STATUS c2dFlush(C2D_CONTEXT context);
C2D_STATUS c2dFinish(C2D_CONTEXT context);

#ifdef __cplusplus
}
#endif
