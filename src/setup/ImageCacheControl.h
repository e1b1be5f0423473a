// What the image cache page asks of the panel's image caches: the flash
// space they may take, the flash size to apply, purges, and the figures of
// the RAM cache and of its flash level. The program's control speaks to
// GfImageCacheManager; tests give their own.
#pragma once

#include <cstdint>

class ImageCacheControl {
public:
    static constexpr int c_purgeFlash = 1;
    static constexpr int c_purgeRam = 2;

    struct Figures {
        uint32_t usedBytes = 0;
        uint32_t maxBytes = 0;
        int32_t items = 0;
        int32_t hitRate = 0;
    };

    virtual ~ImageCacheControl() = default;
    // Flash bytes the caches may use.
    virtual uint32_t flashLimit() = 0;
    virtual void setNvCacheSize(uint32_t bytes) = 0;
    virtual void purge(int mask) = 0;
    // False when there is no such cache.
    virtual bool flashFigures(Figures& out) = 0;
    virtual bool ramFigures(Figures& out) = 0;

    // GfImageCacheManager's.
    static ImageCacheControl* program();
};
