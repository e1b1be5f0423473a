// libmad, opened when the first MP3 sound file plays rather than by the
// dynamic loader at every start (LazyLibrary).
#pragma once

#include <mad.h>

struct MadLibrary {
    // Null, logged, when the library or one of its calls is missing.
    static const MadLibrary* get();

    decltype(&::mad_decoder_init) mad_decoder_init = nullptr;
    decltype(&::mad_decoder_run) mad_decoder_run = nullptr;
    decltype(&::mad_decoder_finish) mad_decoder_finish = nullptr;
    decltype(&::mad_stream_buffer) mad_stream_buffer = nullptr;
    decltype(&::mad_stream_errorstr) mad_stream_errorstr = nullptr;
};
