#include "graphics/GfFontEngine.h"

#include "base/Logger.h"

#include <ft2build.h>
#include FT_FREETYPE_H

GfFontEngine* GfFontEngine::getInstance()
{
    static GfFontEngine* instance = new GfFontEngine; // never destroyed: fonts live to the end
    return instance;
}

GfFontEngine::GfFontEngine()
    : m_mapMutex(nullptr)
    , m_libraryMutex(nullptr)
    , m_glyphCache(new GfCache<GfGlyphNode>(c_glyphCacheBytes, GfString(c_nameFont)))
{
    FT_Library library = nullptr;
    FT_Error error = FT_Init_FreeType(&library);
    if (error) {
        // Every font then fails to open and reports it; text draws nothing.
        Logger::Instance()->Log(
            LogCat::Graphic, LogLevel::Error, "GfFontEngine::GfFontEngine FreeType not initialised Err=%d", error);
        library = nullptr;
    }
    m_library = library;
    m_mapMutex = makeKvMutex();
    m_libraryMutex = makeKvMutex();
}

GfFontEngine::~GfFontEngine()
{
    if (m_library)
        FT_Done_FreeType(m_library);
    delete m_glyphCache;
}

void GfFontEngine::realize()
{
    Logger::Instance()->Log(LogCat::Graphic, LogLevel::Diag, "GfFontEngine::realize");
}

void GfFontEngine::takeLibraryMutex()
{
    kvMutexLock(m_libraryMutex.get(), -1, "src/graphics/GfFontEngine", 69, "void GfFontEngine::takeLibraryMutex()", "");
}

void GfFontEngine::giveLibraryMutex()
{
    kvMutexUnlock(m_libraryMutex.get());
}

void GfFontEngine::takeMapMutex()
{
    kvMutexLock(m_mapMutex.get(), -1, "src/graphics/GfFontEngine", 0, "void GfFontEngine::takeMapMutex()", "");
}

void GfFontEngine::giveMapMutex()
{
    kvMutexUnlock(m_mapMutex.get());
}

std::int32_t GfFontEngine::getFontId(std::int32_t fontNumber, std::int32_t effect)
{
    auto k = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(fontNumber) + static_cast<std::uint32_t>(effect) * 65536u);
    bool restart = false;
    MapLock map(*this);
    auto it = m_fontIds.find(k);
    std::int32_t id;
    if (it != m_fontIds.end()) {
        id = it->second;
    } else {
        if (m_nextFontId > c_maxFontId) {
            m_fontIds.clear();
            m_nextFontId = 1;
            m_idEpoch.fetch_add(1, std::memory_order_relaxed);
            restart = true;
        }
        id = m_nextFontId++;
        m_fontIds.emplace(k, id);
    }
    map.release();
    // Old keys now name other pairs: their glyphs go. The cache's lock comes
    // after the map's, never inside it.
    if (restart)
        m_glyphCache->clear();
    return id;
}

GfGlyphRef GfFontEngine::findGlyph(std::int32_t key)
{
    GfGlyphNode* node = m_glyphCache->find(key);
    if (!node) {
        m_glyphMisses.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    m_glyphHits.fetch_add(1, std::memory_order_relaxed);
    return node->glyph();
}

void GfFontEngine::insertGlyph(GfGlyphRef glyph, std::int32_t key)
{
    if (!glyph)
        return;
    std::uint32_t size = glyph->cacheSize();
    auto* node = new GfGlyphNode(std::move(glyph));
    if (!m_glyphCache->insert(key, node, size, 0))
        delete node;
}

std::int32_t GfFontEngine::acquireGlyphNumber()
{
    MapLock map(*this);
    // Numbers stay below 65536 so that the effect part of a pair cannot
    // reach them; a live one is never handed out twice.
    while (m_glyphNumbers.count(m_nextGlyphNumber))
        m_nextGlyphNumber = m_nextGlyphNumber % 0xFFFF + 1;
    std::int32_t number = m_nextGlyphNumber;
    m_glyphNumbers.insert(number);
    m_nextGlyphNumber = m_nextGlyphNumber % 0xFFFF + 1;
    return number;
}

// The number's ids are forgotten (ids themselves are never handed out
// again), so its glyphs still in the cache can no longer be found, and the
// number can serve another face.
void GfFontEngine::releaseGlyphNumber(std::int32_t number)
{
    MapLock map(*this);
    m_glyphNumbers.erase(number);
    for (auto it = m_fontIds.begin(); it != m_fontIds.end();) {
        if ((static_cast<std::uint32_t>(it->first) & 0xFFFF) == static_cast<std::uint32_t>(number))
            it = m_fontIds.erase(it);
        else
            ++it;
    }
}
