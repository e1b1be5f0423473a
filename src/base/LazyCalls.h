// A library's calls defined under the library's own names, each passing on
// to the library's, opened and bound the first time one is made
// (LazyLibrary): the code calls the library as usual and the program links
// none of it. A list names each call with its result, parameters and the
// arguments passed on:
//
//   #define ZEV_MAD_CALLS(X) X(mad_stream_errorstr, const char*, (const mad_stream* a0), (a0))
//   ZEV_LAZY_LIBRARY(Mad, ZEV_MAD_CALLS, "MadLibrary::get", LogCat::Misc, "libmad.so.0")
//   #define ZEV_MAD(...) ZEV_LAZY_FORWARD(MadCalls, __VA_ARGS__)
//   extern "C" { ZEV_MAD_CALLS(ZEV_MAD) }
//
// Without the library (logged) each call answers zero (LazyLibrary::Zero), or
// what ZEV_LAZY_FORWARD_OR's missing gives; where a zero would read as
// success, the code asks MadBound() (null without them) before its first call.
#pragma once

#include "base/LazyLibrary.h"

#define ZEV_LAZY_SLOT(name, result, parameters, arguments) decltype(&::name) name = nullptr;
#define ZEV_LAZY_BIND(name, result, parameters, arguments) &&library.bind(#name, calls.name)
// The arguments after the slot, none for a call without parameters.
#define ZEV_LAZY_MORE(...) __VA_OPT__(, ) __VA_ARGS__

// The struct type with a slot for each call of list, type##Bound(): the
// slots bound, or null when the file or a call is missing, and
// type##Calls(): the slots bound, or all null.
#define ZEV_LAZY_LIBRARY(type, list, owner, category, file)                                                            \
    struct type {                                                                                                      \
        list(ZEV_LAZY_SLOT)                                                                                            \
    };                                                                                                                 \
    const type* type##Bound()                                                                                          \
    {                                                                                                                  \
        static const type* const bound = LazyLibrary::load<type>(                                                      \
            owner, category, file, [](LazyLibrary& library, type& calls) { return true list(ZEV_LAZY_BIND); });        \
        return bound;                                                                                                  \
    }                                                                                                                  \
    const type& type##Calls()                                                                                          \
    {                                                                                                                  \
        static const type none;                                                                                        \
        const type* const bound = type##Bound();                                                                       \
        return bound != nullptr ? *bound : none;                                                                       \
    }

#define ZEV_LAZY_FORWARD_OR(missing, calls, name, result, parameters, arguments)                                       \
    result name parameters                                                                                             \
    {                                                                                                                  \
        return LazyLibrary::callOr<missing>(calls().name ZEV_LAZY_MORE arguments);                                     \
    }
#define ZEV_LAZY_FORWARD(...) ZEV_LAZY_FORWARD_OR(LazyLibrary::Zero, __VA_ARGS__)
