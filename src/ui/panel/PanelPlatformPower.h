// The display power's program side: the screen and the sleep manager of the
// platform, the drawing engine, the power settings of the local settings and
// the master's string port 1. What lives in the panel (the idle flip, the
// resource refresh) comes in as callbacks. Every service may be missing
// (tools, tests): its step is then skipped.
#pragma once

#include "ui/panel/PanelPowerHost.h"
#include "ui/panel/PanelServices.h"

#include <functional>

class PHAL;

class PanelPlatformPower : public PanelPowerHost {
public:
    // The picture viewer is the panel's (services).
    explicit PanelPlatformPower(const PanelServices& services)
        : m_services(services)
    {
    }

    std::function<void()> onIdleTimeout;
    std::function<void(bool suspend)> onResourceRefresh;
    // A SIP call or intercom session in progress; none when unset.
    std::function<bool()> callCheck;

    void sendPowerString(const GfString& text) override;
    void screenOn() override;
    void screenOff() override;
    bool stopsDrawingInSleep() override;
    void suspendDrawing() override;
    void resumeDrawing() override;
    // The display's sleep ends a running picture viewer.
    void stopPictureView() override;
    bool callActive() override;
    SleepManager* sleepManager() override;
    void idleTimeout() override;
    void panelShutdownSleep() override;
    bool panelTimeoutInSeconds() override;
    bool shutdownTimeoutInDays() override;
    bool onExternalPower() override;
    uint32_t panelTimeoutDisable() override;
    uint32_t panelTimeoutValue() override;

private:
    static PHAL* platform();

    const PanelServices& m_services;
};
