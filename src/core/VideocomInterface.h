// Video calls, registered when the platform supports them.
// The application's registry holds it (App::getVideocom / App::setVideocom); the
// subsystem that provides it adds the operations its users call.
#pragma once

class VideocomInterface {
public:
    virtual ~VideocomInterface() = default;
    // The camera's H.264 as RTP to the peer; false when nothing is sent.
    virtual bool startSending(const char* host, int port)
    {
        (void)host;
        (void)port;
        return false;
    }
    virtual void stopSending() { }
};
