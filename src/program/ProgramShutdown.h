// What ends before the platform goes, once the event loop has ended. The
// platform owns the image memory that the decoders fill: every thread that
// may still decode an image must be done before main deletes it.
#pragma once

class ProgramShutdown {
public:
    // The image fetches: the broker's thread and its requests' receive
    // threads, streams included, so also every refresh they would start.
    // Returns when none of them runs.
    static void stopPlatformUsers();
};
