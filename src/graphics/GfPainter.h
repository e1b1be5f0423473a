// The painter onto a GfBuffer: everything it draws stays inside its clip,
// which starts empty (nothing is drawn before the first setClip). This is the
// software drawing the drawing thread and the views rely on; the blitter
// painters derive from it and replace the blend operations.
#pragma once

#include "graphics/GfRect.h"
#include "graphics/GfRgb.h"

#include <cstdint>

class GfBuffer;

class GfPainter {
public:
    explicit GfPainter(GfBuffer* buffer);
    virtual ~GfPainter() = default;
    GfPainter(const GfPainter&) = delete;
    GfPainter& operator=(const GfPainter&) = delete;

    // Blends colour with the given alpha over the rectangle's part inside
    // the clip.
    virtual void fillRect(int x, int y, int width, int height, GfRgb colour, uint8_t alpha);
    virtual void fillRect(const GfRect& rect, GfRgb colour, uint8_t alpha);
    virtual void setGrey(bool grey) { m_grey = grey; }
    virtual bool isGrey() { return m_grey; }
    // Cut to the painter's size; the stored rectangle's right and bottom move
    // with the cut.
    virtual void setClip(const GfRect& rect);
    virtual void getClip(GfRect& rect) { rect = m_clipRect; }

    // 255 for a marked pixel, else its alpha.
    virtual uint8_t pixelAlpha(const GfRgb* pixel);
    virtual void blendPixel(uint8_t a, const GfRgb* src, GfRgb* dst);
    // Onto a marked destination, and of a marked source.
    virtual void blendTranslucent(uint8_t a, const GfRgb* src, GfRgb* dst);
    virtual void blendMarked(uint8_t a, const GfRgb* src, GfRgb* dst);

    bool isInvalid() const { return m_invalid; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    GfBuffer* getBuffer() const { return m_buffer; }

    // The grey of a colour as the grey flag draws it.
    static GfRgb greyOf(GfRgb colour);

protected:
    int m_width = 0;
    int m_height = 0;
    bool m_invalid = false;
    GfBuffer* m_buffer;
    GfRect m_clipRect{0, 0, -1, -1};
    int m_clipX = 0;
    int m_clipY = 0;
    int m_clipWidth = 0;
    int m_clipHeight = 0;
    bool m_grey = false;
};
