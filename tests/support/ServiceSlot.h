// A service slot of a test's own, apart from the application's registry: a
// part handed its view uses what the test puts in it, and nothing while it
// holds nothing.
#pragma once

#include "core/ServiceRef.h"

#include <atomic>

template <class T> struct ServiceSlot {
    std::atomic<T*> held { nullptr };

    ServiceRef<T> ref() const { return ServiceRef<T>(held); }
};
