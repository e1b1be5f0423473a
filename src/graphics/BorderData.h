// One border as the border cache holds it (the "Border Data" cache of
// GfImageCacheManager, by border name): a cache node around the border's
// shared bitmaps. Built from a border name by the pre-cache thread ahead of
// time or by the drawing code on demand; the cache owns the node from a
// successful insert on. The bitmaps outlive the node while anyone still
// shares them, so replacing or evicting a border never pulls its pixels from
// under a drawing.
#pragma once

#include "graphics/BorderBitmaps.h"
#include "graphics/GfCacheNode.h"

#include <memory>

class BorderData : public GfCacheNode {
public:
    // Not loaded, no pieces.
    BorderData();
    // Builds the bitmaps of name from source's record.
    BorderData(const GfString& name, const BorderSource& source);
    ~BorderData() override;

    const char* getName() const override { return m_name.c_str(); }

    bool isLoaded() const { return m_bitmaps->isLoaded(); }
    int getError() const { return m_bitmaps->getError(); }
    // What the border cache charges: 4 when not loaded, else 4 plus the size
    // of every image (object and pixel rows).
    std::uint32_t getSize() const { return m_bitmaps->getSize(); }
    static std::uint32_t getSize(const BorderData* data) { return data ? data->getSize() : 4; }

    const BorderBitmaps& bitmaps() const { return *m_bitmaps; }
    // The bitmaps for a caller that keeps them beyond the cache's lock.
    std::shared_ptr<const BorderBitmaps> share() const { return m_bitmaps; }

private:
    GfString m_name;
    std::shared_ptr<const BorderBitmaps> m_bitmaps;
};
