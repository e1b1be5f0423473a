// A service a part is handed by its maker: a view of the registry's slot for
// it, read at each use. Services are registered during start-up, some after
// the parts that use them are made, and tests replace them; a part that keeps
// the slot rather than the object sees what is registered when it asks. Null
// while nothing is registered under the slot.
#pragma once

#include <atomic>

template <class T> class ServiceRef {
public:
    explicit ServiceRef(const std::atomic<T*>& slot)
        : m_slot(&slot)
    {
    }

    T* get() const { return m_slot->load(); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    const std::atomic<T*>* m_slot;
};
