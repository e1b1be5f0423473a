// libmad, opened when the first MP3 sound file plays rather than by the
// dynamic loader at every start. The decoder calls libmad as usual: each call
// it makes is defined in MadLibrary.cpp under the library's own name and
// passed on, bound once (LazyCalls.h). A call the code starts to make must
// join the list there, or the program no longer links.
#pragma once

struct MadLibrary {
    // Whether the library and each of its calls are there (logged, once,
    // when not): without them a call answers zero, which mad_decoder_run
    // would give for a file decoded whole, so the decoder asks first.
    static bool bound();
};
