// The glyph cache's node: it holds one share of a rendered glyph. The cache
// deletes the node when it evicts it; the glyph itself goes with the last
// caller that still holds it.
#pragma once

#include "graphics/GfCacheNode.h"
#include "graphics/GfGlyph.h"

class GfGlyphNode : public GfCacheNode {
public:
    explicit GfGlyphNode(GfGlyphRef glyph)
        : m_glyph(std::move(glyph))
    {
    }
    const GfGlyphRef& glyph() const { return m_glyph; }

private:
    GfGlyphRef m_glyph;
};
