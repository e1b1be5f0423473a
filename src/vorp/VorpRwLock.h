// Scoped holds on the layer's reader/writer locks, naming the caller's source
// location for the lock-wait reports.
#pragma once

#include "kv/KvReadWrite.h"

#include <source_location>

// Takes the lock in the constructor and gives it back in the destructor, so an early return
// releases it too; `rw` must outlive the holder.
class VorpReadLock {
public:
    // As a default argument, current() is evaluated where the holder is made, so `where` names the
    // caller.
    explicit VorpReadLock(KvReadWrite* rw, std::source_location where = std::source_location::current())
        : m_rw(rw)
    {
        kvReadLock(rw, where);
    }
    ~VorpReadLock() { kvReadUnlock(m_rw); }
    // A copy would unlock `rw` a second time.
    VorpReadLock(const VorpReadLock&) = delete;
    VorpReadLock& operator=(const VorpReadLock&) = delete;

private:
    KvReadWrite* m_rw;
};

class VorpWriteLock {
public:
    explicit VorpWriteLock(KvReadWrite* rw, std::source_location where = std::source_location::current())
        : m_rw(rw)
    {
        kvWriteLock(rw, where);
    }
    ~VorpWriteLock() { kvWriteUnlock(m_rw); }
    VorpWriteLock(const VorpWriteLock&) = delete;
    VorpWriteLock& operator=(const VorpWriteLock&) = delete;

private:
    KvReadWrite* m_rw;
};
