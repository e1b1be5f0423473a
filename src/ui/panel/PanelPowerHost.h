// What the panel's display power needs of the program: the screen, drawing
// and resource refresh, the sleep manager, the calls that keep the panel
// awake, the power settings and the master's string port. The panel
// implements it over the platform and the settings; tests record the calls.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class SleepManager;

class PanelPowerHost {
public:
    virtual ~PanelPowerHost() = default;

    // One string to the master on port 1; never called with an empty one.
    virtual void sendPowerString(const GfString& text) = 0;
    virtual void screenOn() = 0;
    virtual void screenOff() = 0;
    // Drawing and the resource refresh stop while the display sleeps (when
    // the platform asks for it) and resume, with a full redraw, on waking.
    virtual bool stopsDrawingInSleep() { return true; }
    virtual void suspendDrawing() = 0;
    virtual void resumeDrawing() = 0;
    virtual void stopPictureView() { }
    // A call or intercom session keeps the display awake.
    virtual bool callActive() { return false; }
    virtual SleepManager* sleepManager() { return nullptr; }
    // The idle countdown ran out.
    virtual void idleTimeout() { }
    virtual void panelShutdownSleep() { }

    // Platform units of the power settings.
    virtual bool panelTimeoutInSeconds() { return false; }
    virtual bool shutdownTimeoutInDays() { return false; }
    virtual bool onExternalPower() { return false; }
    // The settings: panelTimeoutDisable, and the display timeout value.
    virtual uint32_t panelTimeoutDisable() { return 0; }
    virtual uint32_t panelTimeoutValue() { return 0; }
};
