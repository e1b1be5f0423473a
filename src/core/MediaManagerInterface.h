// The media manager (video, audio and camera pipelines), registered by the platform's initialisation.
// The application's registry holds it (App::getMediaManager / App::setMediaManager); the
// subsystem that provides it adds the operations its users call.
//
// A stream is named by its address; the target is the visual state that
// shows it (opaque here).
#pragma once

#include "base/GfString.h"
#include "core/MediaTarget.h"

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
    virtual bool isPlaying(const GfString& address, MediaTarget* state)
    {
        (void)address;
        (void)state;
        return false;
    }
    virtual void start(const GfString& address, MediaTarget* state)
    {
        (void)address;
        (void)state;
    }
    virtual void stop(const GfString& address, MediaTarget* state)
    {
        (void)address;
        (void)state;
    }
    // Renews the picture or snapshot of the address that the state shows,
    // when the manager holds one.
    virtual void renewSnapshot(const GfString& address, MediaTarget* state)
    {
        (void)address;
        (void)state;
    }
    // Requests: queued for the manager's own thread, never waiting for a
    // pipeline. A state shows one stream at a time and a stream shows in one
    // state: the newest subscriber wins. user and password may be null; the
    // password is never logged.
    virtual void subscribe(
        const GfString& address, MediaTarget* state, const char* user = nullptr, const char* password = nullptr)
    {
        (void)address, (void)state, (void)user, (void)password;
    }
    virtual void unsubscribe(const GfString& address, MediaTarget* state) { (void)address, (void)state; }
    // The window follows the state's button.
    virtual void update(const GfString& address, MediaTarget* state) { (void)address, (void)state; }
    // The address is subscribed for this state.
    virtual bool subscribed(const GfString& address, MediaTarget* state)
    {
        (void)address;
        (void)state;
        return false;
    }
    // The address names a stream or a camera source the manager plays.
    virtual bool isStreamUrl(const GfString& address) { return acceptsAddress(address); }
    virtual int getNumActiveDecoders() { return 0; }
    virtual int getMaxDecoders() { return 1; }
    virtual void muteVideo(const GfString& address, bool mute) { (void)address, (void)mute; }
    virtual void muteAudio(const GfString& address, bool mute) { (void)address, (void)mute; }
    // Starts the manager afresh; a manager without state to drop does nothing.
    virtual void reset() { }
    // The information text of stream n for the console; empty for none.
    virtual GfString printInfo(int stream)
    {
        (void)stream;
        return GfString();
    }
    // The stream the manager serves to others (the video expansion box's
    // card asks for it); null for none.
    virtual const GfString* server() { return nullptr; }
};
