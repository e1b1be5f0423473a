// A surface of the software blitter: a rectangle of pixels in CPU memory,
// allocated here or supplied by the caller, behind the opaque C2D_SURFACE.
#pragma once

#include "platform/C2dLibrary.h"

#include <cstddef>
#include <cstdint>

struct C2dSoftSurface {
    static constexpr uint32_t c_tag = 0x32645346; // "FSd2"
    static constexpr uint32_t c_maxSize = 4096; // pixels in each direction

    uint32_t tag = c_tag;
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    uint32_t flags = 0;
    uint8_t* host = nullptr;
    void* buffer = nullptr;
    bool owned = false;
    int locks = 0;

    // The surface behind a handle, or null when the handle is none.
    static C2dSoftSurface* from(C2D_SURFACE handle);

    uint8_t* row(int y) const { return host + static_cast<ptrdiff_t>(y) * stride; }
    uint32_t bytesPerPixel() const;
};
