// The decoder of a local source URL (the camera schemes): the test pattern
// for "local://N", the camera encoder for every other one ("cam://...").
#pragma once

class IMXDecoder;

class CameraSource {
public:
    // Owned by the caller.
    static IMXDecoder* create(const char* url);
};
