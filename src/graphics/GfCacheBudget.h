// The flash budget that the flash levels of several caches share: a maximum,
// the bytes all of them use, and a lock taken last and only around these two
// figures (never while calling into a cache).
#pragma once

#include "kv/KvLockPtr.h"
#include "kv/KvMutex.h"

#include <cstdint>

class GfCacheBudget {
public:
    GfCacheBudget();
    ~GfCacheBudget();
    GfCacheBudget(const GfCacheBudget&) = delete;
    GfCacheBudget& operator=(const GfCacheBudget&) = delete;

    uint32_t getMax() const;
    uint32_t getUsed() const;
    void setMax(uint32_t bytes);
    void addUsed(int64_t delta);

private:
    mutable KvMutexPtr m_mutex;
    uint32_t m_max = 0;
    uint32_t m_used = 0;
};
