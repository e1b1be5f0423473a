// What ends before the platform goes, once the event loop has ended. The
// platform owns the image memory that the decoders fill and the frame buffer
// that the drawing thread paints into: every thread that may still decode an
// image or paint must be done before main deletes it.
#pragma once

class ProgramShutdown {
public:
    // The image fetches (the broker's thread and its requests' receive
    // threads, streams included, so also every refresh they would start),
    // then the drawing thread, whose pass under way ends at its next item.
    // Returns when none of them runs.
    static void stopPlatformUsers();
};
