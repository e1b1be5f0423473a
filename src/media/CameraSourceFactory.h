// Where the media manager gets the decoder of a camera source ("cam://",
// "icut://"): the camera layer installs one with
// IMXGstMediaManager::setCameraSourceFactory. Without one the manager logs
// that no camera is there and the window stays without video.
#pragma once

class IMXDecoder;

class CameraSourceFactory {
public:
    virtual ~CameraSourceFactory() = default;
    // A new decoder that shows the camera named by the URL, owned by the
    // caller; null when the camera cannot be opened.
    virtual IMXDecoder* createCameraSource(const char* url) = 0;
};
