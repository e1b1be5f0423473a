#include "audio/MadLibrary.h"

#include "base/LazyLibrary.h"
#include "base/Logger.h"

namespace {

const MadLibrary* open()
{
    static LazyLibrary library("MadLibrary::get", LogCat::Misc, "libmad.so.0");
    static MadLibrary calls;
    const bool bound = library.bind("mad_decoder_init", calls.mad_decoder_init)
        && library.bind("mad_decoder_run", calls.mad_decoder_run)
        && library.bind("mad_decoder_finish", calls.mad_decoder_finish)
        && library.bind("mad_stream_buffer", calls.mad_stream_buffer)
        && library.bind("mad_stream_errorstr", calls.mad_stream_errorstr);
    return bound ? &calls : nullptr;
}

} // namespace

const MadLibrary* MadLibrary::get()
{
    static const MadLibrary* const calls = open();
    return calls;
}
