// speexdsp's echo canceller, opened when the first call's audio starts rather
// than by the dynamic loader at every start. The echo canceller calls
// speexdsp as usual: each call it makes is defined here under the library's
// own name and passed on, bound once (LazyCalls.h). Without the library
// (logged) speex_echo_state_init answers null and the call is heard
// unfiltered. A call the code starts to make must join the list, or the
// program no longer links.
#include "base/LazyCalls.h"
#include "base/Logger.h"

#include <speex/speex_echo.h>

#define ZEV_SPEEX_CALLS(X)                                                                                             \
    X(speex_echo_state_init, SpeexEchoState*, (int a0, int a1), (a0, a1))                                              \
    X(speex_echo_state_destroy, void, (SpeexEchoState * a0), (a0))                                                     \
    X(speex_echo_ctl, int, (SpeexEchoState * a0, int a1, void* a2), (a0, a1, a2))                                      \
    X(speex_echo_cancellation, void,                                                                                   \
        (SpeexEchoState * a0, const spx_int16_t* a1, const spx_int16_t* a2, spx_int16_t* a3), (a0, a1, a2, a3))

namespace {

ZEV_LAZY_LIBRARY(Speex, ZEV_SPEEX_CALLS, "SpeexLibrary::get", LogCat::Sip, "libspeexdsp.so.1")

} // namespace

extern "C" {

#define ZEV_SPEEX(...) ZEV_LAZY_FORWARD(SpeexCalls, __VA_ARGS__)
ZEV_SPEEX_CALLS(ZEV_SPEEX)

} // extern "C"
