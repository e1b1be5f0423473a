// What the telnet console needs of the rest of the panel: its settings, the
// platform's names and capabilities, memory and disk figures, the program's
// reboot and exit, the logger's categories and the timers. The panel's own
// host (TelnetPanelHost) reads them from the settings store, the platform and
// the application; tests give a host of their own. Every call may come from a
// session thread, the accept thread or the timer thread.
#pragma once

#include "base/GfString.h"
#include "base/TimerInterface.h"

#include <cstdint>
#include <ctime>

class TimerManager;

class TelnetHost {
public:
    virtual ~TelnetHost() = default;

    // Settings.
    virtual bool telnetActive() = 0;
    virtual int securityProfile() = 0;
    // Setup-page passcode 4; empty when none is set.
    virtual GfString protectedPasscode() = 0;
    // The installation's five-digit fallback access code; empty for none.
    virtual GfString fallbackAccessCode() { return {}; }
    virtual GfString serialNumber() { return {}; }

    // Platform.
    virtual GfString productName() = 0;
    virtual GfString firmwareVersion() = 0;
    virtual GfString noticeText() { return "(c) zev"; }
    // Empty when the platform keeps no login log.
    virtual GfString loginLogPath() { return {}; }
    virtual bool supportsWireless() { return false; }
    virtual bool supportsPosition() { return false; }
    virtual bool supportsZigbee() { return false; }
    virtual bool supportsTouchAdjust() { return false; }
    virtual bool supportsProfiles() { return false; }
    virtual bool hasZeroConf() { return false; }
    // The zero-configuration service switched on or off, its setting stored
    // when it did; false when it refused. Whether it is on.
    virtual bool setZeroConf(bool /*enable*/) { return false; }
    virtual bool zeroConfEnabled() { return false; }
    virtual bool hasMotionSensor() { return false; }
    virtual bool hasLightSensor() { return false; }
    // Available memory less the RAM disk, and the user file system's free space.
    virtual uint64_t largestFreeBlock() { return 0; }
    virtual int64_t freeDiskSpace() { return 0; }

    // Actions.
    virtual void rebootSystem() { }
    virtual void exitProgram(const GfString& /*reason*/) { }
    virtual void toggleSetup() { }
    // Raises the log category of that name ("all": every one) to full detail.
    virtual void enableLogCategory(const char* /*name*/) { }
    virtual void addEventLog(int /*id*/, const char* /*text*/) { }
    // The position a raisable panel reports (true: raised).
    virtual bool panelRaised() { return true; }
    // The touch sensor behind the input manager: whether its controller
    // takes pressure and resistance, sending them (false when it refused),
    // and the page that adjusts them.
    virtual bool touchSensorAdjustable() { return false; }
    virtual bool sendTouchCalibration(int /*pressure*/, int /*resistance*/) { return false; }
    virtual void openTouchAdjustPage() { }

    // Time: the session's inactivity logout, the timer service, the wall
    // clock of the login-log records.
    virtual uint32_t inactivityMs() { return 900000; }
    virtual TimerManager& timers() { return programTimers(); }
    virtual time_t now() { return ::time(nullptr); }
    // The pause before a reboot or restart.
    virtual void pauseBeforeRestart();
};
