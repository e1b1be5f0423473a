// The registry of the borders and border styles of the drawing-resource
// file, and the queue of border names that the pre-cache thread
// ("BorderPreCache") turns into cached bitmaps while the project loads.
//
// It answers the border record of a name (the bitmap loader and the border
// drawing of widgets), the style of a name or of a legacy P6 number (the
// button border commands) and the name of the variant of a numbered border
// for a page shown scaled (the state reader).
//
// Threads: the two maps are filled on the start-up thread while the system
// files load, before the drawing and pre-cache threads start, and only read
// afterwards: they take no lock. The pre-cache queue has its own.
#pragma once

#include "graphics/BorderSource.h"
#include "resources/BorderEntry.h"
#include "resources/BorderStyle.h"
#include "resources/NamedEntryMap.h"
#include "resources/PreCacheQueue.h"
#include "xml/XmlScale.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class BorderManager : public BorderSource {
public:
    // Made on first use, never destroyed.
    static BorderManager* getInstance();

    BorderManager();
    // Stops the pre-cache thread and waits for it to serve what is queued,
    // then clears borders, styles and the queue.
    ~BorderManager() override;
    BorderManager(const BorderManager&) = delete;
    BorderManager& operator=(const BorderManager&) = delete;

    // Register the record under its name; the first record of a name stays.
    // A null record is ignored; one with an empty or taken name is freed
    // (false).
    bool addBorder(std::unique_ptr<BorderEntry> entry);
    bool addBorderStyle(std::unique_ptr<BorderStyle> style);

    // Null for an empty or unknown name; logs nothing.
    const BorderEntry* getBorder(const GfString& name) const { return m_borders.get(name); }
    // Null (logged) for an empty or unknown name.
    const BorderStyle* getBorderStyle(const GfString& name) const;
    // The first style in name order that lists number; null (logged) when
    // none does.
    const BorderStyle* getP6Equiv(std::uint32_t number) const;
    // The name of the registered variant of a numbered border ("prefix N",
    // variants 10 apart) that suits scale; the name given when there is none
    // or the name is not of that form.
    GfString getScaledBorder(const GfFixed& scale, const GfString& name) const;

    void clearBorders();
    void clearBorderStyles();
    // Taken afresh by every change of the borders or styles, and different
    // in every manager: what a reader found under one generation holds
    // while the generation stays.
    std::uint64_t generation() const { return m_generation.load(std::memory_order_relaxed); }
    std::size_t borderCount() const { return m_borders.size(); }
    std::size_t styleCount() const { return m_styles.size(); }

    // The record of name with its base file in the system border directory.
    bool findBorder(const GfString& name, BorderRecord& record) const override;

    // The pre-cache queue: append a name (the count waiting after it), start
    // the thread, and let it end once the queue is empty.
    unsigned addPreCache(const GfString& name);
    void startPreCacheThread();
    void stopPreCache();
    // The thread's id: 0 before it starts and after it ends, -1 after a
    // failed spawn.
    KvTid preCacheThreadId() const { return m_preCache->tid(); }
    std::size_t preCacheCount() const { return m_preCache->size(); }
    std::optional<GfString> popPreCache() { return m_preCache->pop(); }

private:
    static int startPreCache(KvArg manager, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg);
    void preCache(PreCacheQueue& queue);
    // Serves one name: builds and inserts it unless the cache holds it.
    void preCacheOne(const GfString& name);
    GfString variantFor(const GfString& prefix, std::uint64_t number, std::int64_t whole) const;

    void changed();

    NamedEntryMap<BorderEntry> m_borders;
    NamedEntryMap<BorderStyle> m_styles;
    std::atomic<std::uint64_t> m_generation { 0 };
    std::shared_ptr<PreCacheQueue> m_preCache;
};
