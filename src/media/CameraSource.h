// The camera layer's decoders of the camera schemes ("cam://..."): the
// camera encoder, installed in the media manager at start-up.
#pragma once

#include "media/CameraSourceFactory.h"

class CameraSource final : public CameraSourceFactory {
public:
    // Owned by the caller.
    IMXDecoder* createCameraSource(const char* url) override;
};
