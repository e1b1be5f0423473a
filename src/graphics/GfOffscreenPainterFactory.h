// Makes the program's offscreen painters; the platform installs its own
// (GfOffscreenPainter::setFactory) to give every caller the blitter kind.
#pragma once

class GfImage;
class GfOffscreenPainter;

class GfOffscreenPainterFactory {
public:
    GfOffscreenPainterFactory() = default;
    virtual ~GfOffscreenPainterFactory() = default;
    GfOffscreenPainterFactory(const GfOffscreenPainterFactory&) = delete;
    GfOffscreenPainterFactory& operator=(const GfOffscreenPainterFactory&) = delete;

    // A new painter over target; the caller owns it.
    virtual GfOffscreenPainter* create(GfImage* target);
};
