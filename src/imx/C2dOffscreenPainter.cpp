#include "imx/C2dOffscreenPainter.h"

#include "graphics/GfPainterArea.h"
#include "imx/C2dImage.h"
#include "imx/C2dPainterTiling.h"
#include "kv/kvTask.h"

namespace {

constexpr long c_waitStepMs = 10;

// Whether the image's surface holds its pixels, after asking for a
// synchronous conversion and waiting (bounded) for a worker that has one
// under way.
bool surfaceCurrent(C2dImage* image)
{
    if (image->isPrepared())
        return true;
    if (image->prepare(true) != 0) {
        for (long waited = 0; !image->isPrepared() && waited < C2dOffscreenPainter::c_prepareWaitMs;
             waited += c_waitStepMs)
            kvTaskDelay(c_waitStepMs);
    }
    return image->isPrepared();
}

} // namespace

C2dOffscreenPainter::C2dOffscreenPainter(GfImage* target)
    : GfOffscreenPainter(target)
{
}

void C2dOffscreenPainter::copyScaleImage(int x, int y, const GfImage* src, const GfFixed& scaleX, const GfFixed& scaleY,
    int srcX, int srcY, int width, int height)
{
    if (m_invalid || src == nullptr || !src->hasPixels())
        return;
    auto* source = const_cast<C2dImage*>(dynamic_cast<const C2dImage*>(src));
    auto* target = dynamic_cast<C2dImage*>(m_target);
    if (source == nullptr || target == nullptr || source == target || scaleX > 65536 || scaleY > 65536) {
        GfOffscreenPainter::copyScaleImage(x, y, src, scaleX, scaleY, srcX, srcY, width, height);
        return;
    }
    GfPainterArea area { x, y, srcX, srcY, width, height };
    if (!scaledArea(area, src, scaleX, scaleY, nullptr))
        return;
    // The target's surface is copied back whole afterwards, so it must hold
    // the target's pixels before the blit, not only the source's.
    bool ok = surfaceCurrent(source) && surfaceCurrent(target);
    if (ok) {
        c2dtiling::ScaledBlit blit;
        blit.source = source->getPixelHandle();
        blit.sourceWidth = source->getWidth();
        blit.sourceHeight = source->getHeight();
        blit.sourceRect = c2dtiling::sourceRectOf(
            area.srcX, area.srcY, area.width, area.height, scaleX, scaleY, source->getWidth(), source->getHeight());
        void* surface = target->getPixelHandle();
        blit.destination = &surface;
        blit.destinationRect = { area.x, area.y, area.width, area.height };
        ok = c2dtiling::draw(blit) == 0;
    }
    if (!ok) {
        GfOffscreenPainter::copyScaleImage(x, y, src, scaleX, scaleY, srcX, srcY, width, height);
        return;
    }
    target->surfaceDrawn();
}

GfOffscreenPainter* C2dOffscreenPainterFactory::create(GfImage* target)
{
    return new C2dOffscreenPainter(target);
}
