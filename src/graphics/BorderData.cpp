#include "graphics/BorderData.h"

void BorderData::addImage(GfImage* image)
{
    if (image)
        m_images.emplace_back(image);
}

GfImage* BorderData::getImage(size_t index) const
{
    return index < m_images.size() ? m_images[index].get() : nullptr;
}

uint32_t BorderData::getSize(const BorderData* data)
{
    uint32_t size = 4;
    if (data)
        for (const auto& image : data->m_images)
            size += image->getCacheSize();
    return size;
}
