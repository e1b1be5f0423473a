#include "audio/MadLibrary.h"

#include "base/LazyLibrary.h"
#include "base/Logger.h"

const MadLibrary* MadLibrary::get()
{
    static const MadLibrary* const calls = LazyLibrary::load<MadLibrary>(
        "MadLibrary::get", LogCat::Misc, "libmad.so.0", [](LazyLibrary& library, MadLibrary& mad) {
            return library.bind("mad_decoder_init", mad.mad_decoder_init)
                && library.bind("mad_decoder_run", mad.mad_decoder_run)
                && library.bind("mad_decoder_finish", mad.mad_decoder_finish)
                && library.bind("mad_stream_buffer", mad.mad_stream_buffer)
                && library.bind("mad_stream_errorstr", mad.mad_stream_errorstr);
        });
    return calls;
}
