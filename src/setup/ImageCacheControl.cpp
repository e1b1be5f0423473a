#include "setup/ImageCacheControl.h"

#include "graphics/GfCacheRam.h"
#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"

namespace {

template <class Cache> void fill(const Cache& cache, ImageCacheControl::Figures& out)
{
    out.usedBytes = cache.getCurSize();
    out.maxBytes = cache.getMaxSize();
    out.items = cache.getItemCount();
    out.hitRate = cache.getHitRate();
}

class ManagerControl : public ImageCacheControl {
public:
    uint32_t flashLimit() override { return GfImageCacheManager::getInstance()->calculateMaxCacheSizeLimit(); }
    void setNvCacheSize(uint32_t bytes) override { GfImageCacheManager::getInstance()->setNvCacheSize(bytes); }
    void purge(int mask) override { GfImageCacheManager::getInstance()->purgeCache(mask); }
    bool flashFigures(Figures& out) override
    {
        GfCacheRam<GfImage>* ram = GfImageCacheManager::getInstance()->imageCache();
        if (ram == nullptr || ram->getBackup() == nullptr)
            return false;
        fill(*ram->getBackup(), out);
        return true;
    }
    bool ramFigures(Figures& out) override
    {
        GfCacheRam<GfImage>* ram = GfImageCacheManager::getInstance()->imageCache();
        if (ram == nullptr)
            return false;
        fill(*ram, out);
        return true;
    }
};

} // namespace

ImageCacheControl* ImageCacheControl::program()
{
    static ManagerControl control;
    return &control;
}
