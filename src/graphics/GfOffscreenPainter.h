// The software painter into a GfImage, with which the program composes the
// bitmaps the screen painter draws later: images copied, scaled and blended
// into other images, alpha masks applied, colours painted through masks,
// straight and thick lines, and glyph bitmaps of text.
//
// Pixels follow the screen painter's conventions (0xAARRGGBB, blue bit 0 the
// mark): blendPixel keeps a marked destination's mark except on opaque
// pixels, colours drawn as lines or glyphs lose theirs, and the mask
// operations take marked pixels by a threshold instead of by weight. A
// channel index selects one byte of a pixel: 0 blue, 1 green, 2 red, 3 alpha.
// Widths and heights of GfPainterArea::c_wholeSource mean the whole (scaled)
// source; scale factors are GfFixed (256 = 1.0) and draw nothing at 0 or
// below.
//
// Painters come from the replaceable factory (getFactory); the blitter
// platform installs one that makes C2dOffscreenPainter. A painter is used by
// one thread at a time; the images it touches are locked per operation.
#pragma once

#include "graphics/GfFixed.h"
#include "graphics/GfRect.h"
#include "graphics/GfRgb.h"
#include "graphics/GfText.h"

#include <cstdint>
#include <memory>

class GfImage;
class GfOffscreenPainterFactory;
class GfPainterBoxFilter;
struct GfPainterArea;

class GfOffscreenPainter : public GfText {
public:
    explicit GfOffscreenPainter(GfImage* target);
    ~GfOffscreenPainter() override;

    void drawGlyphBitmap(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t pitch,
        const std::uint8_t* coverage, GfRgb colour) override;
    virtual void fill(GfRgb colour);
    virtual void fillBlend(GfRgb colour);
    // Each destination alpha becomes the source's.
    virtual void copyAlpha(int x, int y, const GfImage* src, int srcX, int srcY, int width, int height);
    // Destination pixels whose source pixel has a red byte become 0.
    virtual void eraseByMask(int x, int y, const GfImage* src, int srcX, int srcY, int width, int height);
    virtual void drawImage(int x, int y, const GfImage* src, const GfRect& srcRect);
    virtual void drawImage(int x, int y, const GfImage* src, int srcX, int srcY, int width, int height);
    virtual void drawScaleImage(
        int x, int y, const GfImage* src, const GfFixed& scaleX, const GfFixed& scaleY, const GfRect& srcRect);
    virtual void drawScaleImage(int x, int y, const GfImage* src, const GfFixed& scaleX, const GfFixed& scaleY,
        int srcX, int srcY, int width, int height);
    // Each averaged pixel replaces the destination pixel, alpha included.
    virtual void copyScaleImage(int x, int y, const GfImage* src, const GfFixed& scaleX, const GfFixed& scaleY,
        int srcX, int srcY, int width, int height);
    virtual void drawImage(int x, int y, const GfImage* src, uint8_t opacity, const GfRect& srcRect);
    virtual void drawImage(
        int x, int y, const GfImage* src, uint8_t opacity, int srcX, int srcY, int width, int height);
    virtual void applyMask(int x, int y, const GfImage* mask, uint8_t channel, const GfRect& srcRect);
    virtual void applyMask(
        int x, int y, const GfImage* mask, uint8_t channel, int srcX, int srcY, int width, int height);
    virtual void applyScaleMask(int x, int y, const GfImage* mask, uint8_t channel, const GfFixed& scaleX,
        const GfFixed& scaleY, const GfRect& srcRect);
    virtual void applyScaleMask(int x, int y, const GfImage* mask, uint8_t channel, const GfFixed& scaleX,
        const GfFixed& scaleY, int srcX, int srcY, int width, int height);
    virtual void drawMaskColor(int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel, const GfRect& srcRect);
    virtual void drawMaskColor(
        int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel, int srcX, int srcY, int width, int height);
    virtual void drawScaleMaskColor(int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel,
        const GfFixed& scaleX, const GfFixed& scaleY, const GfRect& srcRect);
    virtual void drawScaleMaskColor(int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel,
        const GfFixed& scaleX, const GfFixed& scaleY, int srcX, int srcY, int width, int height);
    // Horizontal and vertical lines only; a diagonal draws nothing.
    virtual void drawLine(int x1, int y1, int x2, int y2, GfRgb colour);
    // Stores 0 along the line; nothing when the colour's red byte is 0.
    virtual void eraseLine(int x1, int y1, int x2, int y2, GfRgb colour);
    // A disc brush of that width stamped along the line.
    virtual void drawThickLine(int x1, int y1, int x2, int y2, int width, GfRgb colour);
    virtual void makeBrush(int width, GfRgb colour);
    virtual void blendPixel(uint8_t alpha, const GfRgb* src, GfRgb* dst);

    // Revalidates or invalidates the painter: invalid without an image or
    // pixel memory.
    void setTarget(GfImage* image);
    GfImage* getTarget() const { return m_target; }
    bool isInvalid() const { return m_invalid != 0; }
    const GfImage* getBrush() const { return m_brush.get(); }

    // The factory in use, a plain one made on first use.
    static GfOffscreenPainterFactory* getFactory();
    // Installs factory, deleting the one it replaces.
    static void setFactory(GfOffscreenPainterFactory* factory);

protected:
    // The mask byte below which a marked pixel counts as uncovered.
    static constexpr int c_markThreshold = 126;

    enum class MaskOp { Apply, Colour };
    // The unscaled mask operations over their clipped area.
    void maskPixels(MaskOp op, int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel, int srcX, int srcY,
        int width, int height);
    void maskScaled(MaskOp op, int x, int y, const GfImage* mask, GfRgb colour, uint8_t channel, const GfFixed& scaleX,
        const GfFixed& scaleY, int srcX, int srcY, int width, int height);
    void maskPixel(MaskOp op, int v, GfRgb colour, GfRgb* dst);
    // The area of a scaled operation on src clipped to the scaled source and
    // the target, and, when filter is not null, the filter set up over it.
    // False when nothing is left to draw.
    bool scaledArea(GfPainterArea& area, const GfImage* src, const GfFixed& scaleX, const GfFixed& scaleY,
        GfPainterBoxFilter* filter) const;
    enum class ScaleOp { Draw, Copy };
    void scalePixels(ScaleOp op, int x, int y, const GfImage* src, const GfFixed& scaleX, const GfFixed& scaleY,
        int srcX, int srcY, int width, int height);
    // The covered run of a horizontal or vertical line, or false.
    bool lineSpan(int& x1, int& y1, int& x2, int& y2) const;
    void storeLine(int x1, int y1, int x2, int y2, GfRgb colour, bool blend);

    int32_t m_invalid = 1;
    GfImage* m_target = nullptr;
    std::unique_ptr<GfImage> m_brush;

private:
    static GfOffscreenPainterFactory* sm_pClassFactory;
};
