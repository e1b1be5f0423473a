// oRTP, opened and initialised when the first call or intercom session is
// made rather than by the dynamic loader at every start: the library and what
// it loads (bctoolbox, mbed TLS and decaf, whose random generator seeds itself
// while the library loads) would cost every start milliseconds before main;
// most starts never make a call.
//
// The session code calls oRTP as usual: each call it makes is defined in
// RtpLibrary.cpp under the library's own name and passed on, bound once
// (LazyCalls.h). A call the code starts to make must join the list there, or
// the program no longer links. Each is made only once get() has answered:
// its zero would read as success, and get() initialises the library.
#pragma once

#include <ortp/ortp.h>

struct RtpLibrary {
    // The payload types, the library initialised; null, logged, when it or
    // one of its calls is missing.
    static const RtpLibrary* get();

    PayloadType* pcmu = nullptr;
    PayloadType* pcma = nullptr;
    PayloadType* telephoneEvent = nullptr;
};
