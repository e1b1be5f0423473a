// The media manager (video, audio and camera pipelines), registered by the platform's initialisation.
// The application's registry holds it (App::getMediaManager / App::setMediaManager); the
// subsystem that provides it adds the operations its users call.
#pragma once

class MediaManagerInterface {
public:
    virtual ~MediaManagerInterface() = default;
};
