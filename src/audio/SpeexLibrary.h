// speexdsp's echo canceller, opened the first time a call's audio starts
// rather than by the dynamic loader at every start.
//
// Thread-safe: the first call opens and binds, later calls return the same.
#pragma once

#include <speex/speex_echo.h>

struct SpeexLibrary {
    // The library's calls, bound; null, logged, when the library or one of
    // its calls cannot be found.
    static const SpeexLibrary* get();

    decltype(&::speex_echo_state_init) speex_echo_state_init = nullptr;
    decltype(&::speex_echo_state_destroy) speex_echo_state_destroy = nullptr;
    decltype(&::speex_echo_ctl) speex_echo_ctl = nullptr;
    decltype(&::speex_echo_cancellation) speex_echo_cancellation = nullptr;
};
