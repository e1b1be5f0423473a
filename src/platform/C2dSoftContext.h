// A context of the software blitter: the drawing state the setters change
// and the two drawing calls read, plus the scratch rows and tables of the
// drawing code, allocated once so that no draw call allocates.
#pragma once

#include "platform/C2dLibrary.h"
#include "platform/C2dSampler.h"
#include "platform/C2dTarget.h"

#include <cstdint>

struct C2dSoftSurface;

struct C2dSoftContext {
    static constexpr uint32_t c_tag = 0x32644346; // "FCd2"

    uint32_t tag = c_tag;
    C2dSoftSurface* src = nullptr;
    C2dSoftSurface* dst = nullptr;
    C2dSoftSurface* mask = nullptr;
    C2dPoint maskOffset {};
    bool hasSrcRect = false;
    bool hasDstRect = false;
    bool hasClip = false;
    C2dRect srcRect {};
    C2dRect dstRect {};
    C2dRect clip {};
    uint32_t blendMode = C2D_ALPHA_BLEND_NONE;
    uint32_t globalAlpha = 255;
    bool srcKeyOn = false;
    bool dstKeyOn = false;
    uint32_t srcKey = 0;
    uint32_t dstKey = 0;
    uint32_t srcRotate = 0;
    uint32_t dstRotate = 0;
    uint32_t fgColor = 0xFF000000u;
    uint32_t bgColor = 0;
    uint32_t gradientDirection = 0;
    uint32_t stretchMode = C2D_STRETCH_NEAREST;

    C2dSampler sampler;
    C2dTarget target;

    // The context behind a handle, or null when the handle is none.
    static C2dSoftContext* from(C2D_CONTEXT handle);

    // Drops every reference to a surface that is going away.
    void forget(const C2dSoftSurface* surface);
};
