// How awake the panel is, decided second by second: fully on, dimmed, display
// off, standby (the processor suspended through the kernel's power file) or
// hibernation, and when the whole panel shuts down.
//
// The panel drives runStateMachine() once a second and sets the timeouts from
// the settings; a finger on the touch screen holds the machine awake
// (suspendSleep / resumeSleep, counted); the control link hands in the
// master's answers about standby. A standby request that the master does not
// answer is repeated after 10 s and 20 s and given up after 30 s (timer 96);
// in standby a ping (timer 97) asks the master whether to stay there.
//
// The kernel's power file is the system root's "/proc/power/device_state"
// ("mem" suspends, the write returning after resume; "wake" brings the
// devices back). Nothing else is ever written: under a test root the write
// lands in a plain file, and a file there that is really the kernel's (a
// link or mount into /proc or /sys) is refused.
//
// Threads: the tick and the standby answers run on the panel's timer thread
// and the control link's threads, the timer callbacks on the timer thread,
// suspend and resume on the touch thread. Every field is one atomic word; the
// state mutex makes the sleep-allowed flag and the suspend count change
// together.
#pragma once

#include "base/TimerInterface.h"
#include "kv/KvLockPtr.h"

#include <atomic>
#include <cstdint>

class SleepManager : public TimerInterface {
public:
    enum State : int {
        SLPMGR_FULL_ON = 0,
        SLPMGR_AUTODIM_ON = 1,
        SLPMGR_SLEEP = 2,
        SLPMGR_STANDBY = 3,
        SLPMGR_HIBERNATE = 4,
    };
    // Callers of suspendSleep / resumeSleep; the value is not otherwise used.
    enum suspendPriority : int { SUSPEND_DEFAULT = 0, SUSPEND_TOUCH = 1 };

    static constexpr int c_standbyRequestTimer = 96;
    static constexpr int c_standbyPingTimer = 97;
    static constexpr uint32_t c_standbyTimerMs = 10000;
    static constexpr int c_maxRetries = 4;
    static constexpr int c_startupTicks = 60;
    static constexpr const char* c_powerStatePath = "/proc/power/device_state";

    // The state's text; empty for a value that is no state.
    static const char* stateName(int state);

    // The standby timers run on the program's timer service, or on the given
    // one (tests).
    explicit SleepManager(TimerManager& timers = programTimers());
    ~SleepManager() override;

    void timerDone(int id) override;
    virtual int checkForWakeup();
    virtual void startSleepManager();
    virtual void stopSleepManager();
    virtual void suspendSleep(suspendPriority priority);
    virtual void resumeSleep(suspendPriority priority);
    virtual int goToSleep();
    virtual int goToStandby();
    virtual int prepareHibernation();
    virtual int goToHibernate();
    virtual void applyShutdownDelay(int /*seconds*/) { }
    virtual void restart();
    virtual void wakeUp(int level);
    virtual bool isInStandby();
    virtual void handleStandbyResponse(int response);
    virtual void handleGotoStandby();
    virtual void handleStandbyPingResponse(int response);
    virtual void handleMasterDisconnect();
    virtual void handleMasterReconnect();
    virtual void goToNextState();
    virtual bool isAutoDimmed() { return m_state == SLPMGR_AUTODIM_ON; }
    virtual bool isHibernating() { return m_state == SLPMGR_HIBERNATE; }
    virtual bool isFullOn() { return m_state == SLPMGR_FULL_ON; }
    // The one-second tick.
    virtual void runStateMachine();
    virtual bool countsShutdownAlways() { return false; }

    void sleepReset();
    // The backlight level to apply: the brightness setting, 10 while dimmed.
    int getBrightness();
    int getWakeReason();
    bool checkUsbDeviceState();
    bool checkWifiLowPowerMode();
    void startSleepTimer();
    void stopSleepTimer();
    void startPingTimer();
    void stopPingTimer();

    // Timeouts in seconds, set by the panel from the settings; 0 switches a
    // step off.
    void setShutdownTime(int seconds) { m_shutdownTime = seconds; }
    void setStandbyTime(int seconds) { m_standbyTime = seconds; }
    void setSleepToStandbyTime(int seconds) { m_sleepToStandbyTime = seconds; }
    void setDisplayOffTime(int seconds) { m_displayOffTime = seconds; }
    void setDimTime(int seconds) { m_dimTime = seconds; }
    void setShutdownCountdown(int seconds) { m_shutdownCountdown = seconds; }
    // Seconds to take off the shutdown countdown at the next tick.
    void setShutdownCatchUp(int seconds) { m_shutdownCatchUp = seconds; }

    int getState() const { return m_state; }
    int getShutdownTime() const { return m_shutdownTime; }
    int getDisplayOffTime() const { return m_displayOffTime; }
    int getDimTime() const { return m_dimTime; }
    int getShutdownCountdown() const { return m_shutdownCountdown; }
    int getTickCount() const { return m_tickCount; }
    int getSuspendCount() const { return m_suspendCount; }
    bool isSleepAllowed() const { return m_sleepAllowed != 0; }
    bool isRunning() const { return m_running != 0; }
    bool isStandbyRequested() const { return m_standbyRequested != 0; }
    bool isStandbyDeferred() const { return m_standbyDeferred != 0; }
    int getRequestRetries() const { return m_requestRetries; }
    int getPingRetries() const { return m_pingRetries; }

protected:
    void sendStandbyRequest(int level);
    void sendStandbyPingRequest();
    bool isOnExternalPower();
    // 0, or -1 when the power file cannot be written or is refused.
    int writePowerState(const char* text);

    std::atomic<int> m_state { SLPMGR_FULL_ON };
    std::atomic<uint8_t> m_hibernating { 0 };

private:
    std::atomic<int> m_shutdownCatchUp { 0 };
    std::atomic<int> m_inStandby { 0 };
    std::atomic<int> m_running { 0 };
    std::atomic<int> m_sleepAllowed { 1 };
    std::atomic<int> m_standbyRequested { 0 };
    std::atomic<uint8_t> m_standbyDeferred { 0 };
    std::atomic<uint8_t> m_standbyWanted { 1 };
    std::atomic<int> m_requestRetries { 0 };
    std::atomic<int> m_pingRetries { 0 };
    std::atomic<int> m_shutdownTime { 0 };
    std::atomic<int> m_standbyTime { 0 };
    std::atomic<int> m_sleepToStandbyTime { 0 };
    std::atomic<int> m_displayOffTime { 0 };
    std::atomic<int> m_dimTime { 0 };
    std::atomic<int> m_startupDelay { 0 };
    std::atomic<int> m_shutdownCountdown { 0 };
    std::atomic<int> m_standbyCopy { 0 };
    std::atomic<int> m_sleepToStandbyCopy { 0 };
    std::atomic<int> m_displayOffCopy { 0 };
    std::atomic<int> m_dimCopy { 0 };
    std::atomic<int> m_tickCount { 0 };
    std::atomic<int> m_suspendCount { 0 };
    KvMutexPtr m_stateMutex;
};
