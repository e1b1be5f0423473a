// The i.MX sleep manager: the state machine never enters standby or
// hibernation on its own (its cycle is full on, dimmed, display off, full on),
// and the shutdown time counts down whatever the power source.
#pragma once

#include "phal/SleepManager.h"

#include <atomic>

class IMXSleepManager : public SleepManager {
public:
    explicit IMXSleepManager(TimerManager& timers = programTimers())
        : SleepManager(timers)
    {
    }

    void goToNextState() override;
    bool countsShutdownAlways() override { return true; }
    // Called by the platform when the screen comes on.
    void postWakeup();

    // Set when the panel's wake-up string is due once the master connects
    // again; read and cleared by the platform.
    std::atomic<uint8_t> m_sendWakeupString { 0 };
};
