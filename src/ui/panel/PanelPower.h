// The panel's display power: puts the screen to sleep and wakes it, runs the
// one-second tick that drives the sleep manager and counts the idle-page
// timeout down, writes the timeouts into the sleep manager and sends the
// project's power strings (startup, wakeup, sleep, standby, shutdown) to the
// master.
//
// Sleep, wake and the delayed screen-on run under the display lock, so a
// wake and a sleep from different threads (timer thread, event loop,
// command parser, sleep manager) never interleave; the strings go out after
// the lock is let go. The waits before the startup string (1.5 s) and before
// the platform's shutdown sleep (1.2 s) are one-shot timers: the control
// link's receive thread and the command thread that ask for them go on at
// once.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class PanelPowerHost;
class PanelSetup;

class PanelPower : public TimerInterface {
public:
    static constexpr int c_tickTimerId = 1111;
    static constexpr int c_screenOnTimerId = 2222;
    static constexpr int c_sleepSettleTimerId = 3;
    static constexpr int c_startupStringTimerId = 4;
    static constexpr int c_shutdownSleepTimerId = 5;
    static constexpr uint32_t c_tickMs = 1000;
    static constexpr uint32_t c_screenOnMs = 200;
    static constexpr uint32_t c_sleepSettleMs = 500;
    static constexpr uint32_t c_startupStringMs = 1500;
    static constexpr uint32_t c_shutdownSleepMs = 1200;
    static constexpr uint32_t c_longestDimSeconds = 300;

    // Minutes of the idle-page timeout by the panelIdle setting; 0 is off.
    static uint32_t idleMinutes(uint32_t index);

    // Neither is owned; the setup's strings are read as they are when sent.
    // Timers go to the given manager, or the program's.
    PanelPower(PanelPowerHost& host, const PanelSetup& setup, TimerManager& timers = programTimers());
    ~PanelPower() override;

    void timerDone(int id) override;
    // Starts the one-second tick.
    void startTick();
    // Every timer stops (the owner's parts that callbacks reach go first).
    void stop() { timerStopAll(); }
    void tick();

    void displaySleep();
    void displayWake();
    // Every touch, key, call and setup action.
    void noteUserActivity();
    bool isDisplayInactive() const { return m_displayInactive.load(); }
    bool isSleepSettling() const { return m_sleepSettling.load(); }
    // A sleep asked for while a finger is down happens at its release.
    void setSleepPending(bool pending) { m_sleepPending.store(pending); }
    bool takeSleepPending() { return m_sleepPending.exchange(false); }

    void applyDisplayTimeout(uint32_t value);
    void shutdownSet(uint32_t value);
    void setIdleTimeout(uint32_t minutes);
    void resetIdleTimer();
    void resetShutdownTimer();
    void resetTimeouts();
    uint32_t idleCountdown() const { return m_idleCountdown.load(); }

    // The first call of a run sends the startup string 1.5 s later.
    void sendStartupString();
    void sendWakeupString();
    void sendShutdownString();
    void hibernate();
    // The shutdown string now, the platform's shutdown sleep 1.2 s later.
    void shutdownSleep();

    uint32_t ticks() const { return m_ticks.load(); }

private:
    // Empty strings are not sent.
    bool sendIfAny(const GfString& text);

    PanelPowerHost& m_host;
    const PanelSetup& m_setup;
    std::recursive_mutex m_displayLock;
    std::atomic<bool> m_displayInactive { false };
    std::atomic<bool> m_sleepPending { false };
    std::atomic<bool> m_sleepSettling { false };
    std::atomic<bool> m_startupStringSent { false };
    std::atomic<uint32_t> m_idleTimeout { 0 };
    std::atomic<uint32_t> m_idleCountdown { 0 };
    // Kept for resetTimeouts; nothing else sets them.
    uint32_t m_reservedTimeout[2] {};
    uint32_t m_reservedCountdown[2] {};
    std::atomic<uint32_t> m_ticks { 0 };
    std::atomic<uint32_t> m_ticksAfterStart { 0 };
    std::atomic<uint32_t> m_ticksInactive { 0 };
    std::atomic<uint32_t> m_lastTimeoutDisable { 0 };
    std::atomic<bool> m_lastExternalPower { false };
};
