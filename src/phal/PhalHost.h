// What the platform needs from the layers above it: the application's sound
// manager, the file loader's sound directory, a few local settings, the panel's
// display and shutdown actions, the video box, the drawing engine. The platform
// cannot link those layers, so it owns this interface and the application
// registers an implementation at start-up (before it creates the platform).
// Until then, and in tests that register none, every operation answers as a
// panel without those services would: no sound manager, default settings, and
// panel actions that do nothing.
//
// The operations are called from the main thread, the timer threads and the
// control link's threads; an implementation must allow that.
#pragma once

#include "base/GfString.h"

class PhalSoundManager;

class PhalHost {
public:
    virtual ~PhalHost() = default;

    // The registered host, or the neutral one.
    static PhalHost* get();
    // Not owned; null puts the neutral host back. Returns the previous one.
    static PhalHost* set(PhalHost* host);

    // Application: the sound manager, null while there is none.
    virtual PhalSoundManager* getSoundManager();
    // File loader: the system sound directory, ending in "/".
    virtual GfString getSoundDirectory();

    // Local settings.
    virtual int getBrightness();
    virtual bool isAutoDimEnabled();
    virtual bool isPanelTimeoutDisabled();
    virtual void setSerialNumber(const GfString& serialNumber);

    // Panel.
    virtual void displaySleep();
    virtual void shutdownSleep();
    virtual void noteUserActivity();

    // Video box: true when the box is present and its card is the digital
    // video card; the card's property text by name ("type", "version",
    // "serialNo"), empty when unknown.
    virtual bool hasDigitalVideoCard();
    virtual GfString getVideoCardProperty(const char* name);

    // Drawing engine: bring it up at the display's resolution.
    virtual void initGraphic();
};
