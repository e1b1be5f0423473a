// The allocator of the program's strings and containers: n objects are one
// block of the block heap (CHeap), released to its free list. Stateless, so
// any two compare equal and containers may swap and splice freely.
#pragma once

#include "base/CHeap.h"

#include <cstddef>
#include <limits>
#include <new>

template <class T> class GfAlloc {
public:
    using value_type = T;

    GfAlloc() noexcept = default;
    template <class U> GfAlloc(const GfAlloc<U>&) noexcept { }

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= CHeap::c_alignment, "the block heap aligns to 16 bytes");
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        void* p = CHeap::Instance()->New(n * sizeof(T), false);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t) noexcept { CHeap::Instance()->Delete(p); }

    template <class U> bool operator==(const GfAlloc<U>&) const noexcept { return true; }
};
