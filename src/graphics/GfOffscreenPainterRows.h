// The locked pixels of the images an offscreen painter operation touches, and
// the row addressing the operations share. Locking the target announces the
// write, so that a blitter image never keeps a surface older than its pixels.
#pragma once

#include "graphics/GfImage.h"
#include "graphics/GfPainterArea.h"
#include "graphics/GfRgb.h"

#include <cstdint>

class GfOffscreenPainterRows {
public:
    explicit GfOffscreenPainterRows(const GfImage* image)
        : m_image(image)
        , m_pixels(image->lockMemBuf())
    {
    }
    // The target: its pixels are about to change.
    explicit GfOffscreenPainterRows(GfImage* target)
        : m_image(target)
        , m_pixels(startWrite(target))
    {
    }
    ~GfOffscreenPainterRows() { m_image->unlockMemBuf(); }
    GfOffscreenPainterRows(const GfOffscreenPainterRows&) = delete;
    GfOffscreenPainterRows& operator=(const GfOffscreenPainterRows&) = delete;

    bool valid() const { return m_pixels != nullptr; }
    unsigned char* pixels() const { return m_pixels; }
    GfRgb* row(int y) const { return reinterpret_cast<GfRgb*>(m_pixels + int64_t(y) * m_image->getStride()); }

private:
    static unsigned char* startWrite(GfImage* target)
    {
        target->beginPixelWrite();
        return target->lockMemBuf();
    }

    const GfImage* m_image;
    unsigned char* m_pixels;
};

// The unscaled image operations: the area clipped to the target and the
// source, and each row's pixels handed to pixel (source, destination, count).
template <typename Pixel>
inline void gfEachPixel(
    GfImage* target, const GfImage* src, int x, int y, int srcX, int srcY, int width, int height, Pixel pixel)
{
    GfPainterArea area { x, y, srcX, srcY, width, height };
    if (!area.fitSource(src->getWidth(), src->getHeight()) || !area.clip(0, 0, target->getWidth(), target->getHeight()))
        return;
    GfOffscreenPainterRows source(src);
    GfOffscreenPainterRows destination(target);
    if (!source.valid() || !destination.valid())
        return;
    for (int j = 0; j < area.height; ++j) {
        const GfRgb* s = source.row(area.srcY + j) + area.srcX;
        GfRgb* d = destination.row(area.y + j) + area.x;
        pixel(s, d, area.width);
    }
    target->setAlphaState(GfImage::c_alphaPending);
}
