// The libraries the program loads keep files of their own: ALSA reads its
// configuration from "/etc", GStreamer keeps its plug-in registry in
// $HOME/.cache and Mesa its compiled shaders in the .cache of the user's home
// directory (the one of the password database: HOME does not move it). Under
// a system root all three are pointed into the root before the first of them
// starts (GStreamer reads and writes its registry in gst_init), so a test or
// the demo never reads the host's sound configuration nor writes into a home
// directory. A variable the user has set is left as it is.
#pragma once

class ProgramLibraryCaches {
public:
    // Does nothing on the real root.
    static void pointIntoSysRoot();
};
