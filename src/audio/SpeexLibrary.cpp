#include "audio/SpeexLibrary.h"

#include "base/LazyLibrary.h"
#include "base/Logger.h"

const SpeexLibrary* SpeexLibrary::get()
{
    static const SpeexLibrary* const calls = LazyLibrary::load<SpeexLibrary>(
        "SpeexLibrary::get", LogCat::Sip, "libspeexdsp.so.1", [](LazyLibrary& library, SpeexLibrary& speex) {
            return library.bind("speex_echo_state_init", speex.speex_echo_state_init)
                && library.bind("speex_echo_state_destroy", speex.speex_echo_state_destroy)
                && library.bind("speex_echo_ctl", speex.speex_echo_ctl)
                && library.bind("speex_echo_cancellation", speex.speex_echo_cancellation);
        });
    return calls;
}
