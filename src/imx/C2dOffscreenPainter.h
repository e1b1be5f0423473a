// The offscreen painter of the blitter platform: the scaled copy between two
// blitter images goes to the blitter (tiled for sources beyond 1024 pixels);
// every other operation, and any copy the blitter cannot do, is the software
// painter's.
#pragma once

#include "graphics/GfOffscreenPainter.h"
#include "graphics/GfOffscreenPainterFactory.h"

class C2dOffscreenPainter : public GfOffscreenPainter {
public:
    // How long a scaled copy waits for a conversion worker to finish its
    // source before it copies in software.
    static constexpr long c_prepareWaitMs = 2000;

    explicit C2dOffscreenPainter(GfImage* target);

    void copyScaleImage(int x, int y, const GfImage* src, const GfFixed& scaleX, const GfFixed& scaleY, int srcX,
        int srcY, int width, int height) override;
};

class C2dOffscreenPainterFactory : public GfOffscreenPainterFactory {
public:
    GfOffscreenPainter* create(GfImage* target) override;
};
