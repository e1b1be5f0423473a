// The power page and the panel's battery watchdog. Every 2 s it reads the
// platform's power manager (battery packs, charge, cradle, external power),
// shows levels, charge state and time, reports the battery level and the
// cradle to the project's addresses, plays "docked.mp3" when the panel is put
// into its cradle, and raises the low-battery warning (from the batLow
// percentage, ended 5 points above it), the critical notice (240) and the
// power-fault popup. A shutdown condition of the platform starts a 30 s
// countdown on level 211 that powers the panel down unless the condition
// clears first. The page also edits the power settings.
//
// On a platform whose power manager reports no battery it warns of nothing
// and only edits the settings.
//
// Threads: the periodic check and the countdown on the setup timers, presses
// on the event loop, refreshes from the settings commands. One recursive
// mutex serialises them all (a countdown tick may stop its own counter); it
// is taken before anything the host locks, and the host never calls back in.
#pragma once

#include "base/GfString.h"
#include "setup/SetupPageManager.h"
#include "setup/SetupPowerHost.h"

#include <memory>
#include <mutex>

class LocalInfo;
class PowerManager;
class Setup;
class SetupPowerHost;

class SetupPower : public SetupPageManager {
public:
    enum State : int { Normal = 0, Low = 1, PowerFault = 2, Critical = 3, JustDocked = 4 };
    static constexpr uint16_t c_batteryPart = 32767;
    static constexpr uint16_t c_lowPercent[] = { 10, 15, 20, 30, 45 };
    static constexpr uint16_t c_veryLowPercent[] = { 3, 5, 7, 10, 15 };
    static constexpr int c_countdownSeconds = 30;
    static constexpr uint16_t c_countdownLevel = 211;

    SetupPower(Setup& owner, SetupPowerHost& host, LocalInfo& settings);
    // The page owns its host.
    SetupPower(Setup& owner, std::unique_ptr<SetupPowerHost> host, LocalInfo& settings);
    ~SetupPower() override;

    void realize() override;
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void checkRepeatKey(uint16_t channel) override;
    void periodicCheck() override { periodicCheckPower(); }
    void handleCountdownTick(int value, int end) override;
    void updateButtons() override { updateScreen(0); }

    void periodicCheckPower();
    // 0: everything; 32767: the battery part; a channel: its part.
    void updateScreen(uint16_t channel);

    State state();
    bool countdownActive();

private:
    PowerManager* power();
    void showBatteryInfo();
    void applyCradleLed();
    void reportCradle();
    bool needsCriticalWarning();
    void updatePowerState();
    void updateWarnings();
    void startCountdown();
    uint16_t lowPercent();
    void text(uint32_t address, const GfString& value);
    void toggle(uint16_t channel);

    Setup& m_owner;
    std::unique_ptr<SetupPowerHost> m_ownHost;
    SetupPowerHost& m_host;
    LocalInfo* m_settings;
    std::recursive_mutex m_mutex;

    bool m_batteryFitted = false;
    bool m_docked = false;
    bool m_batteryPresent[4] = {};
    int m_chargeState = 0;
    int m_chargeLevel = 0;
    int m_batteryLevel[4] = {};
    int m_batteryReading[2] = {};
    int m_runTime = 0;
    int m_chargeTime = 0;
    bool m_externalPower = false;
    bool m_displayInactive = false;
    GfString m_version;
    bool m_chargeStateChanged = false;
    State m_state = Normal;
    bool m_criticalSuppressed = false;
    bool m_criticalShown = false;
    bool m_dockChanged = false;
    int m_faultCount = -1;
    int m_dockedSound = 0;
    bool m_countdownActive = false;
    bool m_lowWarningShown = false;
    bool m_shuttingDown = false;
};
