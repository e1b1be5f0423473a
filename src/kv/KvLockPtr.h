// Owners of the layer's lock handles, so that a member's lock is deleted with
// its object.
#pragma once

#include "kv/KvMutex.h"
#include "kv/KvReadWrite.h"
#include "kv/KvSem.h"

#include <memory>

// Ties each kind of lock handle to the layer's delete function for that kind, so that a unique_ptr
// frees it there and not with plain delete. The make functions put a new handle straight into its
// owner; an owner holding null never calls its deleter.
struct KvMutexDeleter {
    void operator()(KvMutex* m) const { kvMutexDelete(m); }
};
struct KvSemDeleter {
    void operator()(KvSem* s) const { kvSemDelete(s); }
};
struct KvReadWriteDeleter {
    void operator()(KvReadWrite* rw) const { kvReadWriteDelete(rw); }
};

using KvMutexPtr = std::unique_ptr<KvMutex, KvMutexDeleter>;
using KvSemPtr = std::unique_ptr<KvSem, KvSemDeleter>;
using KvReadWritePtr = std::unique_ptr<KvReadWrite, KvReadWriteDeleter>;

inline KvMutexPtr makeKvMutex()
{
    return KvMutexPtr(kvMutexCreate());
}

inline KvSemPtr makeKvSem(unsigned initialCount)
{
    return KvSemPtr(kvSemCreate(initialCount));
}

inline KvReadWritePtr makeKvReadWrite()
{
    return KvReadWritePtr(kvReadWriteCreate());
}
