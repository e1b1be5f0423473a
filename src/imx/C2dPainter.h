// The screen painter of the blitter platform: image copies, scaled images and
// rectangle fills go to the 2D blitter; everything the blitter cannot do
// exactly (marked images, grey mode, images whose surface is not current,
// any blitter failure: c2dDecline says which) falls back to the software
// operations of GfPainter, which draw the same area, and is counted by its
// reason. Its buffer must be a C2dBuffer, whose pixels are premultiplied by
// their alpha, so it also replaces the four pixel primitives through which
// those software paths blend.
#pragma once

#include "graphics/GfPainter.h"
#include "imx/C2dDecline.h"

class C2dBuffer;

class C2dPainter final : public GfPainter {
public:
    explicit C2dPainter(GfBuffer* buffer);

    using GfPainter::drawImage;
    using GfPainter::drawScaleImage;
    using GfPainter::fillRect;
    void drawImage(
        int x, int y, const GfImage* image, uint8_t opacity, int srcX, int srcY, int width, int height) override;
    void drawScaleImage(int x, int y, const GfImage* image, uint8_t opacity, const GfFixed& scaleX,
        const GfFixed& scaleY, int srcX, int srcY, int width, int height) override;
    void fillRect(int x, int y, int width, int height, GfRgb colour, uint8_t opacity) override;

    uint8_t pixelAlpha(const GfRgb* pixel) override;
    void blendPixel(uint8_t a, const GfRgb* src, GfRgb* dst) override;
    // The premultiplied forms of the two special blends: blendOntoMarked is
    // blendTranslucent (any destination not opaque), blendMarkedSource is
    // blendMarked.
    void blendOntoMarked(uint8_t a, const GfRgb* src, GfRgb* dst) override { blendTranslucent(a, src, dst); }
    void blendMarkedSource(uint8_t a, const GfRgb* src, GfRgb* dst) override { blendMarked(a, src, dst); }
    virtual void blendTranslucent(uint8_t a, const GfRgb* src, GfRgb* dst);
    virtual void blendMarked(uint8_t a, const GfRgb* src, GfRgb* dst);

protected:
    void blendImageRow(const GfRgb* s, GfRgb* d, int n, uint8_t opacity, bool alpha) override;

private:
    // pixelAlpha and blendPixel, for the row loops to inline.
    static uint8_t alphaOfPixel(GfRgb pixel);
    void blendOne(uint8_t a, const GfRgb* src, GfRgb* dst);
    // The buffer as the blitter's, or null.
    C2dBuffer* c2dBuffer() const;
    // The draw of that kind (with this image for copies) as the decline
    // check sees it; a scaled copy adds its factors.
    C2dDraw drawOf(C2dDraw::Kind kind, const GfImage* image) const;
    static void countFallback(C2dDecline reason);
};
