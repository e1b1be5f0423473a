/*
 * Builds one tinted piece of a frame or slider, or finds it in the image cache. A new piece is
 * filled with the colour, overlaid with the image, shaped by the mask and then handed to the
 * cache, which owns it from then on.
 */
#include "ui/widgets/Border.h"

#include "base/Logger.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfOffscreenPainter.h"
#include "graphics/GfOffscreenPainterFactory.h"
#include "graphics/GfPainterArea.h"

#include <memory>

namespace {

bool painted(const GfImage* image)
{
    return image && image->hasPixels() && image->getWidth() > 0 && image->getHeight() > 0;
}

} // namespace

GfImage* Border::buildImage(
    const GfImage* image, const GfImage* mask, GfRgb colour, const GfString& name, uint32_t piece)
{
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    const auto colourKey = static_cast<int32_t>(colour);
    if (GfImage* found = cache->getBorderImage(name, colourKey, piece))
        return found;
    // The image's size comes first, even when the mask's differs.
    const GfImage* sized = painted(image) ? image : painted(mask) ? mask : nullptr;
    if (!sized)
        return nullptr;
    GfImage* tinted = GfImage::getFactory()->create(sized->getWidth(), sized->getHeight(), 32, false, name, 0, 0, 0, 0);
    if (!tinted || !tinted->hasPixels()) {
        delete tinted;
        return nullptr;
    }
    {
        // The block ends the painter before the piece is marked and given to the cache.
        constexpr int whole = GfPainterArea::c_wholeSource;
        std::unique_ptr<GfOffscreenPainter> painter(GfOffscreenPainter::getFactory()->create(tinted));
        painter->fill(colour);
        if (painted(image))
            painter->drawImage(0, 0, image, 0, 0, whole, whole);
        if (painted(mask))
            painter->applyMask(0, 0, mask, c_maskChannel, 0, 0, whole, whole);
    }
    tinted->setAlphaState(GfImage::c_alphaPending);
    // A refused piece still belongs to this method, so it is deleted here and the caller gets
    // null.
    if (!cache->insertBorderImage(name, colourKey, piece, tinted)) {
        Logger::Instance()->Log(LogCat::Border, LogLevel::Warn, "Border::buildImage(): data to big to fit in cache");
        delete tinted;
        return nullptr;
    }
    return tinted;
}
