// Video calls, registered when the platform supports them.
// The application's registry holds it (App::getVideocom / App::setVideocom); the
// subsystem that provides it adds the operations its users call.
#pragma once

class VideocomInterface {
public:
    virtual ~VideocomInterface() = default;
};
