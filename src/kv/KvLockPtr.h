// Owners of the layer's lock handles, so that a member's lock is deleted with
// its object.
#pragma once

#include "kv/KvMutex.h"
#include "kv/KvSem.h"

#include <memory>

struct KvMutexDeleter {
    void operator()(KvMutex* m) const { kvMutexDelete(m); }
};
struct KvSemDeleter {
    void operator()(KvSem* s) const { kvSemDelete(s); }
};

using KvMutexPtr = std::unique_ptr<KvMutex, KvMutexDeleter>;
using KvSemPtr = std::unique_ptr<KvSem, KvSemDeleter>;

inline KvMutexPtr makeKvMutex()
{
    return KvMutexPtr(kvMutexCreate());
}

inline KvSemPtr makeKvSem(unsigned initialCount)
{
    return KvSemPtr(kvSemCreate(initialCount));
}
