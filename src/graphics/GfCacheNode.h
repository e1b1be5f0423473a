// The base of every cached object (images, glyphs, border sets): the links of
// the cache's recency list, the facts the cache keeps about the object, and
// the three its creator chooses (may it go to flash, when does it expire, which
// group is it in). The cache owns these fields once the object is inserted.
#pragma once

#include <cstdint>

class GfCacheNode {
public:
    // m_cacheState
    static constexpr uint32_t c_notCached = 0;
    static constexpr uint32_t c_inCache = 1;
    static constexpr uint32_t c_onFlash = 2;

    GfCacheNode() = default;
    virtual ~GfCacheNode() = default;
    GfCacheNode(const GfCacheNode&) = delete;
    GfCacheNode& operator=(const GfCacheNode&) = delete;

    virtual const char* getName() const { return ""; }

    GfCacheNode* m_older = nullptr; // towards the tail (less recently used)
    GfCacheNode* m_newer = nullptr; // towards the head
    bool m_nvEligible = false;
    uint32_t m_cacheState = c_notCached;
    int32_t m_key = 0;
    uint32_t m_size = 0;
    int64_t m_expireTime = 0; // kvCurrentTimeGet milliseconds; 0 never
    uint32_t m_group = 0;
};
