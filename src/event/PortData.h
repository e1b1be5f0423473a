// What the channel and level port data share: the port, its lock (recursive,
// the last in the dispatch lock order, Dispatcher.h), the entry table and the
// highest number the project uses on the port. Each operation takes the lock.
#pragma once

#include "event/LockSite.h"
#include "event/PortEntryTable.h"
#include "kv/KvLockPtr.h"

#include <atomic>
#include <cstdint>

class VORPNotification;

template <class Entry> class PortData {
public:
    PortData(int port, const LockSite& site)
        : m_site(site)
        , m_lock(makeKvMutex())
        , m_port(port)
    {
    }
    ~PortData() = default;
    PortData(const PortData&) = delete;
    PortData& operator=(const PortData&) = delete;

    int sortKey() const { return m_port; }
    int getPort() const { return m_port; }

    // The highest number from 1 to the count with an entry, 0 if none.
    uint16_t highest()
    {
        LockSiteLocker lock(m_lock.get(), m_site);
        return m_entries.highest(getCount());
    }
    // The number's entries that hold element; all of them for null.
    void removeEntries(uint16_t number, VORPNotification* element)
    {
        LockSiteLocker lock(m_lock.get(), m_site);
        m_entries.remove(number, element);
    }
    // Entries of all numbers (tests, statistics).
    uint32_t entryCount()
    {
        LockSiteLocker lock(m_lock.get(), m_site);
        return m_entries.size();
    }

    void setCount(uint16_t count) { m_count.store(count, std::memory_order_relaxed); }
    uint16_t getCount() const { return m_count.load(std::memory_order_relaxed); }

protected:
    // fn(number) for every number from 0 to the count that has entries, under
    // the lock; the entries may change meanwhile.
    template <class Fn> void forEachNumber(Fn&& fn)
    {
        LockSiteLocker lock(m_lock.get(), m_site);
        const int count = getCount();
        for (int number = m_entries.nextNumber(-1); number >= 0 && number <= count;
             number = m_entries.nextNumber(number))
            fn(static_cast<uint16_t>(number));
    }

    const LockSite& m_site;
    KvMutexPtr m_lock;
    int m_port;
    PortEntryTable<Entry> m_entries;
    std::atomic<uint16_t> m_count { 0 };
};
