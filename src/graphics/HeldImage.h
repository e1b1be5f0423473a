// An image of the image cache held for one scope: the cache's image lock is
// taken with the image and given back when the holder goes.
#pragma once

#include "graphics/GfImage.h"
#include "graphics/GfImageCacheManager.h"

#include <cstdint>

class HeldImage {
public:
    // Key 0 holds nothing.
    explicit HeldImage(int32_t key)
        : HeldImage(*GfImageCacheManager::getInstance(), key)
    {
    }
    HeldImage(GfImageCacheManager& cache, int32_t key)
        : m_cache(cache)
        , m_image(key != 0 ? cache.getImage(key) : nullptr)
    {
    }
    ~HeldImage() { m_cache.releaseImageMutex(m_image); }
    HeldImage(const HeldImage&) = delete;
    HeldImage& operator=(const HeldImage&) = delete;

    // The image whatever its pixels, or null.
    GfImage* image() const { return m_image; }
    // Null unless the image has pixel data.
    GfImage* get() const { return m_image && m_image->hasPixels() ? m_image : nullptr; }

private:
    GfImageCacheManager& m_cache;
    GfImage* m_image;
};
