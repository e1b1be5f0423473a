// Holds what an object's take/give pair of methods guards, for one scope: the
// constructor calls the take method, the destructor the give method, once,
// unless release() already did. For the classes whose lock is a pair of named
// methods (a model's mutex, an image's pixel buffer) rather than a KvMutex of
// their own:
//
//     KvHeld<&Page::takePopupMutex, &Page::givePopupMutex> held(page);
//     KvHeld<&GfImage::lockMemBuf, &GfImage::unlockMemBuf> pixels(*image);
//     unsigned char* p = pixels.get(); // what the take method returned
//
// Like a locker it stays with the thread that took it.
#pragma once

#include <type_traits>

namespace kvheld {
template <class M> struct MethodOf;
template <class C, class R> struct MethodOf<R (C::*)()> {
    using Owner = C;
    using Result = R;
};
template <class C, class R> struct MethodOf<R (C::*)() const> {
    using Owner = const C;
    using Result = R;
};
template <class C, class R> struct MethodOf<R (C::*)() noexcept> : MethodOf<R (C::*)()> {
};
template <class C, class R> struct MethodOf<R (C::*)() const noexcept> : MethodOf<R (C::*)() const> {
};
template <class R> struct Taken {
    R value {};
};
template <> struct Taken<void> {
};
} // namespace kvheld

template <auto Take, auto Give>
class KvHeld : private kvheld::Taken<typename kvheld::MethodOf<decltype(Take)>::Result> {
    using Owner = typename kvheld::MethodOf<decltype(Take)>::Owner;
    using Result = typename kvheld::MethodOf<decltype(Take)>::Result;

public:
    explicit KvHeld(Owner& owner)
        : m_owner(&owner)
    {
        if constexpr (std::is_void_v<Result>)
            (owner.*Take)();
        else
            this->value = (owner.*Take)();
    }
    ~KvHeld() { release(); }
    KvHeld(const KvHeld&) = delete;
    KvHeld& operator=(const KvHeld&) = delete;

    // What the take method returned (a pixel pointer, a status).
    template <class R = Result>
    requires(!std::is_void_v<R>) R get()
    const { return this->value; }
    // Gives back before the scope ends, so that what follows runs unheld.
    void release()
    {
        if (m_owner != nullptr) {
            Owner* owner = m_owner;
            m_owner = nullptr;
            (owner->*Give)();
        }
    }

private:
    Owner* m_owner;
};
