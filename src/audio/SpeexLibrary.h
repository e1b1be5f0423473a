// speexdsp's echo canceller, opened when the first call's audio starts
// rather than by the dynamic loader at every start (LazyLibrary).
#pragma once

#include <speex/speex_echo.h>

struct SpeexLibrary {
    // Null, logged, when the library or one of its calls is missing: the
    // call is then heard unfiltered.
    static const SpeexLibrary* get();

    decltype(&::speex_echo_state_init) speex_echo_state_init = nullptr;
    decltype(&::speex_echo_state_destroy) speex_echo_state_destroy = nullptr;
    decltype(&::speex_echo_ctl) speex_echo_ctl = nullptr;
    decltype(&::speex_echo_cancellation) speex_echo_cancellation = nullptr;
};
