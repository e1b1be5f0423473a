// libmad's calls (see MadLibrary.h).
#include "audio/MadLibrary.h"

#include "base/LazyCalls.h"
#include "base/Logger.h"

#include <mad.h>

// An entry gives a call's name, its result, its parameters and the arguments to pass on. The list
// is expanded twice, for the table of bound calls and for the forwarding definitions, so one new
// entry serves both. The callback types are taken from mad_decoder's own members and so follow
// mad.h.
#define ZEV_MAD_CALLS(X)                                                                                               \
    X(mad_decoder_init, void,                                                                                          \
        (mad_decoder * a0, void* a1, decltype(mad_decoder::input_func) a2, decltype(mad_decoder::header_func) a3,      \
            decltype(mad_decoder::filter_func) a4, decltype(mad_decoder::output_func) a5,                              \
            decltype(mad_decoder::error_func) a6, decltype(mad_decoder::message_func) a7),                             \
        (a0, a1, a2, a3, a4, a5, a6, a7))                                                                              \
    X(mad_decoder_run, int, (mad_decoder * a0, mad_decoder_mode a1), (a0, a1))                                         \
    X(mad_decoder_finish, int, (mad_decoder * a0), (a0))                                                               \
    X(mad_stream_buffer, void, (mad_stream * a0, const unsigned char* a1, unsigned long a2), (a0, a1, a2))             \
    X(mad_stream_errorstr, const char*, (const mad_stream* a0), (a0))

namespace {

ZEV_LAZY_LIBRARY(Mad, ZEV_MAD_CALLS, "MadLibrary::get", LogCat::Misc, "libmad.so.0")

} // namespace

bool MadLibrary::bound()
{
    return MadBound() != nullptr;
}

extern "C" {

// The definitions have C linkage, so their names are the plain ones that the decoder's calls,
// declared by mad.h, are linked against.
#define ZEV_MAD(...) ZEV_LAZY_FORWARD(MadCalls, __VA_ARGS__)
ZEV_MAD_CALLS(ZEV_MAD)

} // extern "C"
