// The layer's reader/writer lock. Writers go first: a new reader waits while a
// writer holds the lock or writers wait. Both sides are recursive per thread; a
// reader may take the write lock once the other readers are gone, and the
// writer may take read locks. Up to 20 reader threads hold the lock at a time;
// a further reader waits for a place. Every 1000th wake-up of one waiter writes
// a report to "/var/log/readLockExcessiveWait<lock>.log" or
// "/var/log/writeLockExcessiveWait<lock>.log".
#pragma once

#include <source_location>

struct KvReadWrite;

KvReadWrite* kvReadWriteCreate(); // null (errno 204 when the record cannot be had)
int kvReadLockDebug(KvReadWrite* rw, const char* file, int line, const char* function);
int kvReadUnlock(KvReadWrite* rw); // -1 when the caller holds no read lock
int kvWriteLockDebug(KvReadWrite* rw, const char* file, int line, const char* function);
int kvWriteUnlock(KvReadWrite* rw); // -1 when the caller is not the writer
void kvReadWriteDelete(KvReadWrite* rw);
// The writers waiting for the lock now (diagnostics).
int kvWriteLockWaiters(KvReadWrite* rw);

inline int kvReadLock(KvReadWrite* rw, std::source_location where = std::source_location::current())
{
    return kvReadLockDebug(rw, where.file_name(), static_cast<int>(where.line()), where.function_name());
}

inline int kvWriteLock(KvReadWrite* rw, std::source_location where = std::source_location::current())
{
    return kvWriteLockDebug(rw, where.file_name(), static_cast<int>(where.line()), where.function_name());
}
