// The software painter onto a GfBuffer: rectangle fills, lines and spans,
// images plain and area-averaged scaled, glyph coverage (through which GfText
// draws all text) and a small numeric corner label. The drawing thread gets
// one from the frame buffer for every invalid rectangle; the blitter painter
// derives from it, sends what the blitter does exactly to the blitter and
// leaves the rest to these operations.
//
// Pixels are 0xAARRGGBB. A pixel whose blue bit 0 is set is marked: its
// alpha counts as 255 wherever a pixel's alpha is asked, and the blend
// primitives treat marked sources and destinations by rules of their own.
// Every drawing operation reaches pixels only through the four virtual
// primitives (pixelAlpha, blendPixel, blendOntoMarked, blendMarkedSource)
// except where it stores a word outright: opaque fills and opaque images
// without alpha at full opacity, which are the common cases.
//
// Everything stays inside the clip, which starts empty: a new painter draws
// nothing until setClip. Grey mode draws colours and images as their grey.
// One thread uses a painter at a time; it takes no lock of its own, and
// reaches buffer and image memory only between their lock and unlock.
#pragma once

#include "graphics/GfFixed.h"
#include "graphics/GfRect.h"
#include "graphics/GfRgb.h"
#include "graphics/GfText.h"

#include <cstdint>

class GfBuffer;
class GfImage;

class GfPainter : public GfText {
public:
    // The font number of the corner label.
    static constexpr std::uint32_t c_labelFont = 20;

    explicit GfPainter(GfBuffer* buffer);
    ~GfPainter() override = default;

    void drawGlyphBitmap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t pitch,
        const std::uint8_t* coverage, GfRgb colour) override;

    // width or height GfPainterArea::c_wholeSource: the whole image.
    virtual void drawImage(int x, int y, const GfImage* image, uint8_t opacity, const GfRect& source);
    virtual void drawImage(
        int x, int y, const GfImage* image, uint8_t opacity, int srcX, int srcY, int width, int height);
    // The source origin and size are in scaled pixels; factors of 0 or less
    // draw nothing.
    virtual void drawScaleImage(int x, int y, const GfImage* image, uint8_t opacity, const GfFixed& scaleX,
        const GfFixed& scaleY, const GfRect& source);
    virtual void drawScaleImage(int x, int y, const GfImage* image, uint8_t opacity, const GfFixed& scaleX,
        const GfFixed& scaleY, int srcX, int srcY, int width, int height);
    virtual void fillRect(int x, int y, int width, int height, GfRgb colour, uint8_t opacity);
    virtual void fillRect(const GfRect& rect, GfRgb colour, uint8_t opacity);
    // "first,second" (and "&third" when third is not 0) on a black box inside
    // corner 0 (top left), 1 (top right), 2 (bottom left) or 3 (bottom right)
    // of rect, in the label font and a colour of its own for each corner.
    virtual void drawCornerLabel(const GfRect& rect, int corner, int first, int second, int third);
    virtual void setGrey(bool grey) { m_grey = grey; }
    virtual bool isGrey() { return m_grey; }
    // Cut to the painter's size; the stored right and bottom move with the cut.
    virtual void setClip(const GfRect& rect);
    virtual void getClip(GfRect& rect) { rect = m_clipRect; }
    GfRect getClip() const { return m_clipRect; }
    // count pixels from pixel index start of the buffer, unclipped: the caller
    // keeps the run inside the buffer.
    virtual void fillSpan(int start, int count, GfRgb colour);
    virtual void drawHLine(int x, int y, int width, GfRgb colour);
    virtual void drawVLine(int x, int y, int height, GfRgb colour);

    // 255 for a marked pixel, else its alpha.
    virtual uint8_t pixelAlpha(const GfRgb* pixel);
    virtual void blendPixel(uint8_t a, const GfRgb* src, GfRgb* dst);
    // blendPixel onto a marked destination, and of a marked source.
    virtual void blendOntoMarked(uint8_t a, const GfRgb* src, GfRgb* dst);
    virtual void blendMarkedSource(uint8_t a, const GfRgb* src, GfRgb* dst);

    bool isInvalid() const { return m_invalid; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    GfBuffer* getBuffer() const { return m_buffer; }

    // The grey of a colour as grey mode draws it (unmarked; alpha 255 for a
    // marked colour).
    static GfRgb greyOf(GfRgb colour);
    static bool isMarked(GfRgb colour) { return (colour & 1u) != 0; }

protected:
    // blendPixel and pixelAlpha as the loops call them: unmarked pixel pairs
    // blend inline while the primitives are this class's own.
    void blend(uint8_t a, const GfRgb* src, GfRgb* dst)
    {
        if (m_ownPrimitives && !isMarked(*src) && !isMarked(*dst))
            *dst = blendPlain(a, *src, *dst);
        else
            blendPixel(a, src, dst);
    }
    uint8_t alphaOf(const GfRgb* pixel)
    {
        if (m_ownPrimitives)
            return isMarked(*pixel) ? 0xFF : uint8_t(*pixel >> 24);
        return pixelAlpha(pixel);
    }
    // blendPixel of an unmarked source onto an unmarked destination. Per
    // channel d + (((s - d) x a) >> 8) is exactly (d x (256 - a) + s x a) >>
    // 8, which red and blue compute side by side.
    static GfRgb blendPlain(uint32_t a, GfRgb s, GfRgb d)
    {
        const uint32_t rb = (((d & 0xFF00FF) * (256 - a) + (s & 0xFF00FF) * a) >> 8) & 0xFF00FE;
        const uint32_t g = (((d & 0xFF00) * (256 - a) + (s & 0xFF00) * a) >> 8) & 0xFF00;
        return (d & 0xFF000000) | rb | g;
    }

    // One row of drawImage's blends (neither grey nor a plain copy), by the
    // image's alpha (alpha true) and the opacity, through alphaOf and blend.
    // A painter with primitives of its own replaces it by a loop of those:
    // one call a row, not one a pixel.
    virtual void blendImageRow(const GfRgb* s, GfRgb* d, int n, uint8_t opacity, bool alpha);

    // One row of a plain line: stored, skipped or blended by its alpha.
    void drawRun(GfRgb* pixel, int count, int step, GfRgb colour);
    void drawScaledRows(int x, int y, const GfImage* image, uint8_t opacity, const GfFixed& scaleX,
        const GfFixed& scaleY, int srcX, int srcY, int width, int height);

    int m_width = 0;
    int m_height = 0;
    bool m_invalid = false;
    GfBuffer* m_buffer;
    GfRect m_clipRect { 0, 0, -1, -1 };
    int m_clipX = 0;
    int m_clipY = 0;
    int m_clipWidth = 0;
    int m_clipHeight = 0;
    bool m_grey = false;
    // Cleared by a subclass that replaces pixelAlpha or the blends.
    bool m_ownPrimitives = true;
};
