// The fonts' shared machinery: the one FreeType library of the program, the
// lock that serialises every FreeType call and glyph-cache request of the
// fonts, the glyph cache in which rendered glyphs of all fonts live, and the
// small map that turns a (font, text effect) pair into the font id of the
// glyph keys. The engine knows no font names or files: a font (GfFont) opens
// its own face with the library and asks the engine for ids and glyphs.
//
// Glyph key: (font id << 16) + (glyph index & 0xFFFF). The font part of the
// pair is the font's glyph number, which names the face at its size, so a
// glyph is identified by the face and size it came from, the effect it was
// rendered with and its index.
//
// Lock order: the library lock, then the map lock or the glyph cache's data
// lock, never the reverse. Glyphs leave the engine as shared references and
// stay valid after the lock is given back, whatever the cache evicts.
#pragma once

#include "graphics/GfCache.h"
#include "graphics/GfGlyph.h"
#include "graphics/GfGlyphNode.h"
#include "kv/KvHeld.h"
#include "kv/KvLockPtr.h"
#include "kv/KvMutex.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>

struct FT_LibraryRec_;

class GfFontEngine {
public:
    static constexpr const char* c_nameFont = "Font Glyph";
    static constexpr std::uint32_t c_glyphCacheBytes = 131072;
    // Font ids fill the upper 16 bits of a key.
    static constexpr std::int32_t c_maxFontId = 0xFFFF;

    // Made on first use; lives for the process.
    static GfFontEngine* getInstance();

    GfFontEngine();
    virtual ~GfFontEngine();
    GfFontEngine(const GfFontEngine&) = delete;
    GfFontEngine& operator=(const GfFontEngine&) = delete;

    void realize();

    // The id of (fontNumber, effect): handed out from 1 in order of first
    // request. When the ids would outgrow a key, the map and the glyph cache
    // start afresh, so no key ever names two glyphs.
    std::int32_t getFontId(std::int32_t fontNumber, std::int32_t effect);
    std::int32_t getFontKey(std::int32_t fontNumber, std::int32_t effect) { return getFontId(fontNumber, effect); }

    // The glyph cached under key (moved to the head of the cache), or null.
    GfGlyphRef findGlyph(std::int32_t key);
    // Caches glyph under key; null does nothing.
    void insertGlyph(GfGlyphRef glyph, std::int32_t key);

    // Counts the fresh starts of the ids: a font that keeps ids of its own
    // asks again when it changes.
    std::uint32_t idEpoch() const { return m_idEpoch.load(std::memory_order_relaxed); }

    // A number for a font's face at one size, unique among the live ones;
    // the font gives it back when it closes or resizes its face, and the ids
    // of that number are forgotten with it.
    std::int32_t acquireGlyphNumber();
    void releaseGlyphNumber(std::int32_t number);

    void takeLibraryMutex();
    void giveLibraryMutex();
    void takeMapMutex();
    void giveMapMutex();
    // The map lock (font ids, glyph numbers) for one scope.
    using MapLock = KvHeld<&GfFontEngine::takeMapMutex, &GfFontEngine::giveMapMutex>;

    // Glyph requests answered from the cache and rendered, since start.
    std::uint64_t glyphHits() const { return m_glyphHits.load(std::memory_order_relaxed); }
    std::uint64_t glyphMisses() const { return m_glyphMisses.load(std::memory_order_relaxed); }

    // Holds the library lock for one scope.
    class LibraryLock {
    public:
        explicit LibraryLock(GfFontEngine* engine)
            : m_engine(engine)
        {
            m_engine->takeLibraryMutex();
        }
        ~LibraryLock() { m_engine->giveLibraryMutex(); }
        LibraryLock(const LibraryLock&) = delete;
        LibraryLock& operator=(const LibraryLock&) = delete;

    private:
        GfFontEngine* m_engine;
    };

    KvMutexPtr m_mapMutex;
    KvMutexPtr m_libraryMutex;
    FT_LibraryRec_* m_library = nullptr;
    GfCache<GfGlyphNode>* m_glyphCache;

private:
    std::int32_t m_nextFontId = 1;
    std::map<std::int32_t, std::int32_t> m_fontIds;
    std::set<std::int32_t> m_glyphNumbers; // live, under the map lock
    std::int32_t m_nextGlyphNumber = 1;
    std::atomic<std::uint32_t> m_idEpoch { 0 };
    std::atomic<std::uint64_t> m_glyphHits { 0 };
    std::atomic<std::uint64_t> m_glyphMisses { 0 };
};
