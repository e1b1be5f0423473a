/*
 * Settles at construction which image one drawing uses for a layer: a private rescaled copy, or a
 * hold on the image in the cache. stale decides whether rescaling is due, and rescale either puts
 * its result into the cache under the layer's key or leaves it in m_copy. The constructor takes
 * its hold last, so that it gets the image the cache has after any replacement.
 */
#include "ui/widgets/StateLayerImage.h"

#include "base/Logger.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfOffscreenPainter.h"
#include "graphics/GfOffscreenPainterFactory.h"
#include "settings/LocalInfo.h"

#include <algorithm>

StateLayerImage::StateLayerImage(State& state, State::Layer layer, const Texts& texts)
{
    const bool scaled = layer == State::BitmapLayer ? state.getScaleBitmap() : state.getScaleMask();
    if (scaled && stale(state, layer))
        rescale(state, layer, texts);
    if (m_copy)
        return;
    m_held.emplace(state.getLayerKey(layer));
    // An unscaled layer and a private copy both keep the default factors of one.
    if (scaled)
        m_scale = state.getLayerScale(layer);
}

// Defined here, where GfImage is a complete type: the unique_ptr needs that to delete it, and the
// header itself only declares the class.
StateLayerImage::~StateLayerImage() = default;

GfImage* StateLayerImage::get() const
{
    if (m_copy)
        return m_copy.get();
    return m_held ? m_held->get() : nullptr;
}

bool StateLayerImage::stale(State& state, State::Layer layer)
{
    int refWidth = 0;
    int refHeight = 0;
    {
        const HeldImage held(state.getLayerKey(layer));
        const GfImage* image = held.get();
        if (!image)
            return false;
        LocalInfo* local = LocalInfo::getInstance();
        // The reference is never smaller than the image: on a screen 1280 wide, an image of 400
        // gives 1280 and one of 2000 gives 2000.
        refWidth = std::max<int>(local->get(&LocalRecord::screenWidth), image->getWidth());
        refHeight = std::max<int>(local->get(&LocalRecord::screenHeight), image->getHeight());
    }
    return layer == State::BitmapLayer ? state.imageNeedsRefresh(refWidth, refHeight)
                                       : state.maskNeedsRefresh(refWidth, refHeight);
}

void StateLayerImage::rescale(State& state, State::Layer layer, const Texts& texts)
{
    GfImageCacheManager* cache = GfImageCacheManager::getInstance();
    const int32_t key = state.getLayerKey(layer);
    const bool dynamic = state.getLayerResource(layer) != nullptr;
    const GfString name = layer == State::BitmapLayer ? state.getBitmapName() : state.getMaskName();
    if (!dynamic) {
        // The cache owns the image once insertImage returns true; after a refusal it is still ours
        // to delete. If the file cannot be read, the image already cached is scaled instead.
        if (GfImage* fresh = state.refreshLayerFromDisk(layer)) {
            if (cache->insertImage(key, fresh))
                state.markLayouts();
            else
                delete fresh;
        } else {
            Logger::Instance()->Log(LogCat::Button, LogLevel::Warn, texts.reloadFailed, name.c_str());
        }
    }
    // Read only now, since a successful reload has just marked the layouts.
    const std::array<GfFixed, 2> scale = state.getLayerScale(layer);
    std::unique_ptr<GfImage> scaled;
    {
        const HeldImage held(key);
        const GfImage* image = held.get();
        if (!image)
            return;
        // The factors have eight fractional bits: 100 pixels at 384, which is 1.5, give 38400 >> 8
        // = 150. A result rounded down to 0 ends the rescaling.
        const int width = (image->getWidth() * scale[0]) >> 8;
        const int height = (image->getHeight() * scale[1]) >> 8;
        if (width <= 0 || height <= 0)
            return;
        scaled.reset(GfImage::getFactory()->create(width, height, 32, false, GfString("scaled"), 0, 0, 0, 0));
        if (!scaled || !scaled->hasPixels())
            return;
        // The painter and the hold on the old image both end with this block, before the cache
        // entry is replaced.
        std::unique_ptr<GfOffscreenPainter> painter(GfOffscreenPainter::getFactory()->create(scaled.get()));
        painter->copyScaleImage(0, 0, image, scale[0], scale[1], 0, 0, width, height);
    }
    if (!dynamic) {
        // Ownership is given up before the insertion and taken back below if the cache refuses, so
        // the image has one owner on each path.
        GfImage* written = scaled.release();
        if (cache->insertImage(key, written)) {
            // The layer is laid out again for the image's new size.
            state.markLayouts();
            return;
        }
        Logger::Instance()->Log(LogCat::Button, LogLevel::Error, "%s", texts.replaceFailed);
        scaled.reset(written);
    }
    // Reached by dynamic images and by those the cache refused: the copy lives as long as this
    // object.
    scaled->prepare(false);
    m_copy = std::move(scaled);
}
