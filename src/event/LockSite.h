// The name a dispatch lock is taken under in the lock-wait reports: each lock
// of this folder reports one fixed source position, whichever operation waits.
#pragma once

#include "kv/KvMutex.h"

struct LockSite {
    const char* file;
    int line;
    const char* function;
};

// Holds a lock for one scope under its site's name, without time limit.
class LockSiteLocker : public KvMutexLocker {
public:
    LockSiteLocker(KvMutex* mutex, const LockSite& site)
        : KvMutexLocker(mutex, site.file, site.line, site.function)
    {
    }
};
