// The cache template of the graphics engine: objects derived from GfCacheNode
// held under a signed 32-bit key, counted in bytes and in number against two
// limits, in a list from the most recently used (head) to the least (tail).
//
// Eviction, when an insert needs room: first objects of other groups than the
// newcomer's, oldest first, then strictly the least recently used, then the
// item limit. An object may carry an expiry time, tested when it is looked up.
// GfCacheRam (the RAM level) and GfCacheNv (its flash level) build the
// two-level image store on this template.
//
// Ownership: an object belongs to its creator until insert returns true, and
// to the cache from then on; the cache deletes it on eviction, removal,
// replacement under its key, clear and destruction.
//
// Locking: every cache has one recursive data lock taken by every operation
// that reads or changes the list, the map or the counters. The plain getters
// read without it. A RAM level holds its lock while it calls into its flash
// level, and a flash level holds its own while it touches the shared flash
// budget: RAM level, then flash level, then budget, never the other way.
#pragma once

#include "base/GfAlloc.h"
#include "base/GfString.h"
#include "base/Logger.h"
#include "graphics/GfCacheNode.h"
#include "kv/KvHeld.h"
#include "kv/KvLockPtr.h"
#include "kv/KvMutex.h"
#include "kv/kvClock.h"
#include "kv/kvFd.h"

#include <cstdint>
#include <unordered_map>

template <class TC> class GfCache {
public:
    static constexpr int32_t c_maxItems = 4000;
    static constexpr uint32_t c_lookupWindow = 2048;

    GfCache(uint32_t maxSize, const GfString& name)
        : m_maxSize(maxSize)
        , m_semData(makeKvMutex())
        , m_name(name)
    {
    }

    virtual ~GfCache()
    {
        DataLock lock(*this);
        while (m_head)
            deleteNode(static_cast<TC*>(m_head));
    }

    GfCache(const GfCache&) = delete;
    GfCache& operator=(const GfCache&) = delete;

    // Takes node under key (ownership passes on true). An object at least as
    // large as the limit empties the cache and stays as its only object.
    bool insert(int32_t key, TC* node, uint32_t size, uint32_t group = 0)
    {
        if (!node)
            return false;
        DataLock lock(*this);
        bool result = true;
        if (size < getMaxSize()) {
            dropHeld(key, node);
            result = makeRoom(size, group ? group : node->m_group);
            if (result)
                admit(key, node, size);
        } else {
            // The node itself may be held already (under this key or another):
            // it must not be deleted by the clear that makes it the only one.
            if (isLinked(node))
                detachNode(node);
            clear();
            admit(key, node, size);
            Logger::Instance()->Log(LogCat::Cache, LogLevel::Diag, "GfCache::insert cache[%s] block=%dK > max=%dK",
                m_name.c_str(), static_cast<int>(size / 1024), static_cast<int>(getMaxSize() / 1024));
        }
        printStatistics();
        return result;
    }

    // The held object of key, moved to the head; null on a miss. An expired
    // object is removed and counts as a miss.
    TC* find(int32_t key)
    {
        DataLock lock(*this);
        TC* node = nullptr;
        auto it = m_nodes.find(key);
        if (it != m_nodes.end()) {
            node = it->second;
            if (node->m_expireTime != 0 && node->m_expireTime <= kvCurrentTimeGet()) {
                Logger::Instance()->Log(LogCat::Cache, LogLevel::Diag,
                    "Cache node expired; removing... cache[%s], name[%s], key[%ld]", m_name.c_str(), node->getName(),
                    static_cast<long>(key));
                node = nullptr;
                remove(key);
            } else {
                unlinkList(node);
                pushHead(node);
            }
        }
        score(node != nullptr);
        return node;
    }

    virtual bool remove(int32_t key)
    {
        DataLock lock(*this);
        auto it = m_nodes.find(key);
        bool held = it != m_nodes.end();
        if (held)
            deleteNode(it->second);
        return held;
    }

    // Deletes every object and starts the statistics afresh; the limits stay.
    void clear()
    {
        DataLock lock(*this);
        while (m_tail)
            deleteNode(static_cast<TC*>(m_tail));
        m_hitRate = 100;
        m_statsThreshold = 0;
        m_hitScore = 0;
        m_lookupCount = 0;
        m_insertCount = 0;
        m_bytesInserted = 0;
        m_removeCount = 0;
        m_bytesRemoved = 0;
    }

    virtual uint32_t getCurSize() const { return m_curSize; }
    virtual uint32_t getMaxSize() const { return m_maxSize; }

    // A new limit; evicts at once until the held bytes fit.
    virtual void setMaxSize(uint32_t bytes)
    {
        DataLock lock(*this);
        m_statsThreshold = 0;
        m_maxSize = bytes;
        makeRoom(0, 0);
    }

    virtual void addCurSize(int64_t delta)
    {
        DataLock lock(*this);
        m_curSize = static_cast<uint32_t>(m_curSize + delta);
    }

    int32_t getItemCount() const { return m_itemCount; }
    int32_t getMaxItems() const { return m_maxItems; }
    int32_t getHitRate() const { return m_hitRate; }
    const GfString& getName() const { return m_name; }

    int32_t getUsage() const
    {
        uint32_t max = getMaxSize();
        if (max == 0)
            return 100;
        return static_cast<int32_t>(static_cast<float>(getCurSize()) / static_cast<float>(max) * 100.0f);
    }

    // The report is due each time the inserted bytes pass a threshold that
    // grows with them; it prints only while the logger's debug flags ask.
    void printStatistics()
    {
        if (!(Logger::Instance()->debugFlags() & c_debugFlagMask))
            return;
        DataLock lock(*this);
        if (m_bytesInserted >= m_statsThreshold) {
            uint64_t max = getMaxSize();
            if (m_bytesInserted < max)
                m_statsThreshold += max / 10;
            else if (m_bytesInserted < 10 * max)
                m_statsThreshold += max;
            else if (m_bytesInserted < 100 * max)
                m_statsThreshold += 10 * max;
            else
                m_statsThreshold += 100 * max;
            int inserted = max == 0
                ? 100
                : static_cast<int>(static_cast<float>(m_bytesInserted) / static_cast<float>(max) * 100.0f);
            Logger* log = Logger::Instance();
            log->Log(
                LogCat::Cache, LogLevel::Diag, "Cache %s (%ukB)", m_name.c_str(), static_cast<unsigned>(max / 1024));
            log->Log(LogCat::Cache, LogLevel::Diag, "      Usage=%d%%  Inserted=%d%%  Items=%d  Hits=%d%%", getUsage(),
                inserted, getItemCount(), getHitRate());
        }
    }

    // The node list, most recent first, to the log and (fd > 0) to fd.
    void dump(int fd)
    {
        if (!(Logger::Instance()->debugFlags() & c_debugFlagMask) && fd <= 0)
            return;
        DataLock lock(*this);
        Logger* log = Logger::Instance();
        char line[512];
        snprintf(line, sizeof line, "----- DUMP OF [%s] CACHE (%d NODES) CUR SIZE=[%lu] MAX SIZE=[%lu] -----",
            m_name.c_str(), static_cast<int>(m_nodes.size()), static_cast<unsigned long>(getCurSize()),
            static_cast<unsigned long>(getMaxSize()));
        emit(log, fd, line);
        int number = 1;
        for (GfCacheNode* n = m_head; n; n = n->m_older, ++number) {
            snprintf(line, sizeof line, " [# %d]:\tkey[%ld]\tname[%s]\tsize[%lu kB]\tgroup[%lu]", number,
                static_cast<long>(n->m_key), n->getName(),
                static_cast<unsigned long>(static_cast<int32_t>(n->m_size) / 1024),
                static_cast<unsigned long>(n->m_group));
            emit(log, fd, line);
        }
    }

    void takeSemData() { kvMutexLock(m_semData.get(), -1, __FILE__, __LINE__, __PRETTY_FUNCTION__, ""); }
    void giveSemData() { kvMutexUnlock(m_semData.get()); }
    // The data lock held for one scope.
    using DataLock = KvHeld<&GfCache::takeSemData, &GfCache::giveSemData>;

    // Whether node is the object held under key.
    bool holds(int32_t key, const TC* node)
    {
        DataLock lock(*this);
        auto it = m_nodes.find(key);
        bool held = it != m_nodes.end() && it->second == node;
        return held;
    }

    // Objects ever linked.
    uint32_t getInsertCount() const { return m_insertCount; }

    // The held objects from the most recently used to the least (diagnostics
    // and tests); the callback runs under the data lock.
    template <class F> void forEachNode(F&& f)
    {
        DataLock lock(*this);
        for (GfCacheNode* n = m_head; n; n = n->m_older)
            f(static_cast<TC*>(n));
    }

protected:
    // Bits 0 to 2 of the logger's debug flags word turn the reports on.
    static constexpr uint32_t c_debugFlagMask = 0x7;

    // What eviction does to one node: a plain cache deletes it; a RAM level may
    // move it to its flash level instead.
    virtual void evictNode(TC* node, uint32_t /*group*/) { deleteNode(node); }

    // Evicts until need more bytes fit (other groups first), then to the item
    // limit; true when the bytes fit.
    bool makeRoom(uint32_t need, uint32_t group)
    {
        DataLock lock(*this);
        if (group != 0) {
            for (GfCacheNode* n = m_tail; n && !fits(need);) {
                GfCacheNode* newer = n->m_newer;
                if (n->m_group != group)
                    evictNode(static_cast<TC*>(n), group);
                n = newer;
            }
        }
        while (!fits(need) && m_tail)
            evictNode(static_cast<TC*>(m_tail), group);
        while (getItemCount() >= getMaxItems() && m_tail)
            evictNode(static_cast<TC*>(m_tail), group);
        bool result = fits(need);
        return result;
    }

    void linkNode(TC* node)
    {
        DataLock lock(*this);
        ++m_insertCount;
        m_bytesInserted += node->m_size;
        incItemCount();
        addCurSize(node->m_size);
        pushHead(node);
        m_nodes[node->m_key] = node;
    }

    // Takes node out of this cache with all its counting, without deleting it.
    void detachNode(TC* node)
    {
        DataLock lock(*this);
        ++m_removeCount;
        m_bytesRemoved += node->m_size;
        decItemCount();
        addCurSize(-static_cast<int64_t>(node->m_size));
        unlinkList(node);
        auto it = m_nodes.find(node->m_key);
        if (it != m_nodes.end() && it->second == node)
            m_nodes.erase(it);
    }

    void deleteNode(TC* node)
    {
        detachNode(node);
        delete node;
    }

    // Empties the cache from the tail through the caller's own counting (a
    // derived level whose counting differs calls this in its destructor).
    void deleteAll()
    {
        DataLock lock(*this);
        while (m_head)
            deleteNode(static_cast<TC*>(m_head));
    }

    void incItemCount()
    {
        DataLock lock(*this);
        ++m_itemCount;
    }

    void decItemCount()
    {
        DataLock lock(*this);
        --m_itemCount;
    }

    // The byte test: need more bytes fit within the limit. Summed in 64 bits:
    // a 32-bit sum would wrap for a huge object and pass.
    bool fits(uint32_t need) const { return uint64_t(getCurSize()) + need <= getMaxSize(); }

    bool isLinked(const TC* node) const
    {
        auto it = m_nodes.find(node->m_key);
        return node->m_cacheState == GfCacheNode::c_inCache && it != m_nodes.end() && it->second == node;
    }

    // Hashed: a glyph is looked up for every character drawn. Nothing walks
    // the map; the list keeps the order of use.
    using NodeMap = std::unordered_map<int32_t, TC*, std::hash<int32_t>, std::equal_to<int32_t>,
        GfAlloc<std::pair<const int32_t, TC*>>>;

    NodeMap m_nodes;
    GfCacheNode* m_head = nullptr;
    GfCacheNode* m_tail = nullptr;
    uint64_t m_statsThreshold = 0;
    uint64_t m_bytesInserted = 0;
    uint64_t m_bytesRemoved = 0;
    uint32_t m_insertCount = 0;
    uint32_t m_removeCount = 0;
    int32_t m_hitScore = 0;
    uint32_t m_lookupCount = 0;
    int32_t m_hitRate = 100;
    uint32_t m_maxSize;
    uint32_t m_curSize = 0;
    int32_t m_maxItems = c_maxItems;
    int32_t m_itemCount = 0;
    KvMutexPtr m_semData;
    GfString m_name;

private:
    // The held object under key goes first, unless it is node itself (a second
    // insert of the same object), which is only taken out to be linked anew.
    void dropHeld(int32_t key, TC* node)
    {
        auto it = m_nodes.find(key);
        if (it == m_nodes.end())
            return;
        if (it->second == node)
            detachNode(node);
        else
            deleteNode(it->second);
    }

    void admit(int32_t key, TC* node, uint32_t size)
    {
        node->m_key = key;
        node->m_size = size;
        node->m_cacheState = GfCacheNode::c_inCache;
        linkNode(node);
    }

    void unlinkList(GfCacheNode* node)
    {
        if (node->m_newer)
            node->m_newer->m_older = node->m_older;
        else if (m_head == node)
            m_head = node->m_older;
        if (node->m_older)
            node->m_older->m_newer = node->m_newer;
        else if (m_tail == node)
            m_tail = node->m_newer;
        node->m_older = nullptr;
        node->m_newer = nullptr;
    }

    void pushHead(GfCacheNode* node)
    {
        node->m_older = m_head;
        node->m_newer = nullptr;
        if (m_head)
            m_head->m_newer = node;
        m_head = node;
        if (!m_tail)
            m_tail = node;
    }

    // The hit score follows the balance of hits over misses within 0..2048;
    // the rate is its share of the look-ups counted (at most 2048).
    void score(bool hit)
    {
        int32_t delta = hit ? 1 : -1;
        m_hitScore += delta;
        if (m_hitScore < 0)
            m_hitScore = 0;
        if (m_hitScore > static_cast<int32_t>(c_lookupWindow))
            m_hitScore = c_lookupWindow;
        if (m_lookupCount < c_lookupWindow) {
            ++m_lookupCount;
            m_hitRate = static_cast<int32_t>(static_cast<uint32_t>(m_hitScore) * 100u / m_lookupCount);
        } else {
            m_hitRate = static_cast<int32_t>((static_cast<uint32_t>(m_hitScore) * 100u) >> 11);
        }
    }

    static void emit(Logger* log, int fd, const char* line)
    {
        log->Log(LogCat::Cache, LogLevel::Diag, "%s", line);
        if (fd > 0)
            kvFdPrintf(fd, "%s\r\n", line);
    }
};
