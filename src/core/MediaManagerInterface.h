// The media manager (video, audio and camera pipelines), registered by the platform's initialisation.
// The application's registry holds it (App::getMediaManager / App::setMediaManager); the
// subsystem that provides it adds the operations its users call.
//
// A stream is named by its address; the state is the visual state that shows
// it (opaque here).
#pragma once

#include "base/GfString.h"

class State;

class MediaManagerInterface {
public:
    virtual ~MediaManagerInterface() = default;

    // Whether the manager can play the address at all (a stream or camera it
    // knows how to open).
    virtual bool acceptsAddress(const GfString& address)
    {
        (void)address;
        return false;
    }
    // The stream is subscribed (the manager knows it).
    virtual bool subscribed(const GfString& address)
    {
        (void)address;
        return false;
    }
    virtual bool isPlaying(const GfString& address, State* state)
    {
        (void)address;
        (void)state;
        return false;
    }
    virtual void start(const GfString& address, State* state)
    {
        (void)address;
        (void)state;
    }
    virtual void stop(const GfString& address, State* state)
    {
        (void)address;
        (void)state;
    }
    // Renews the picture or snapshot of the address that the state shows,
    // when the manager holds one.
    virtual void renewSnapshot(const GfString& address, State* state)
    {
        (void)address;
        (void)state;
    }
    // The information text of stream n for the console; empty for none.
    virtual GfString getStreamInfo(int stream)
    {
        (void)stream;
        return GfString();
    }
};
