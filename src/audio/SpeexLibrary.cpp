#include "audio/SpeexLibrary.h"

#include "base/LazyLibrary.h"
#include "base/Logger.h"

namespace {

const SpeexLibrary* open()
{
    static LazyLibrary library("SpeexLibrary::get", LogCat::Sip, "libspeexdsp.so.1");
    static SpeexLibrary calls;
    const bool bound = library.bind("speex_echo_state_init", calls.speex_echo_state_init)
        && library.bind("speex_echo_state_destroy", calls.speex_echo_state_destroy)
        && library.bind("speex_echo_ctl", calls.speex_echo_ctl)
        && library.bind("speex_echo_cancellation", calls.speex_echo_cancellation);
    return bound ? &calls : nullptr;
}

} // namespace

const SpeexLibrary* SpeexLibrary::get()
{
    static const SpeexLibrary* const calls = open();
    return calls;
}
