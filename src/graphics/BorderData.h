// A scaled border set as the border data cache holds it: the images of one
// border style at one size. The border manager builds and fills it; the
// image cache manager owns it from a successful insert on and deletes it with
// every image it holds.
#pragma once

#include "graphics/GfCacheNode.h"
#include "graphics/GfImage.h"

#include <memory>
#include <vector>

class BorderData : public GfCacheNode {
public:
    BorderData() = default;
    ~BorderData() override = default;

    // Takes the image (null is ignored).
    void addImage(GfImage* image);
    GfImage* getImage(size_t index) const;
    size_t getImageCount() const { return m_images.size(); }

    // 4 plus the cache size of every image the set holds.
    static uint32_t getSize(const BorderData* data);

private:
    std::vector<std::unique_ptr<GfImage>> m_images;
};
