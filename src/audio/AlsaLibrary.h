// The ALSA library, opened the first time the program opens a sound device or
// a mixer rather than by the dynamic loader at every start, --help included.
// The audio code calls ALSA as usual: each call it makes is defined in
// AlsaLibrary.cpp under the library's own name and passed on, bound once
// (LazyCalls.h). Without the library (logged) each call answers ALSA's own
// way of failing, -ENOENT (a text saying so for snd_strerror), so opening a
// device or mixer fails as for a missing card. A call the code starts to
// make must join the list there, or the program no longer links.
#pragma once

#include <cerrno>
#include <type_traits>

struct AlsaMissing {
    template <typename Result> static Result result()
    {
        if constexpr (std::is_integral_v<Result> && std::is_signed_v<Result>)
            return Result(-ENOENT);
        else if constexpr (std::is_same_v<Result, const char*>)
            return "no ALSA library";
        else
            return Result();
    }
};
