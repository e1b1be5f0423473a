// A console host for tests: settings and capabilities set by the test, its
// own timer service, and the actions it was asked for.
#pragma once

#include "telnet/TelnetHost.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class TelnetTestHost : public TelnetHost {
public:
    explicit TelnetTestHost(TimerManager& timers = programTimers())
        : m_timers(timers)
    {
    }

    bool telnetActive() override { return active; }
    int securityProfile() override { return security; }
    GfString protectedPasscode() override { return passcode.c_str(); }
    GfString fallbackAccessCode() override { return fallback.c_str(); }
    GfString serialNumber() override { return "SN123"; }
    GfString productName() override { return "TestPanel"; }
    GfString firmwareVersion() override { return "v1.2.3"; }
    GfString noticeText() override { return "(c) test"; }
    GfString loginLogPath() override { return loginLog.c_str(); }
    bool supportsWireless() override { return wireless; }
    bool supportsProfiles() override { return profiles; }
    bool supportsZigbee() override { return zigbee; }
    bool hasMotionSensor() override { return motionSensor; }
    bool hasLightSensor() override { return lightSensor; }
    uint64_t largestFreeBlock() override { return 4096; }
    int64_t freeDiskSpace() override { return 8192; }
    void rebootSystem() override { ++reboots; }
    void exitProgram(const GfString& reason) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        exits.emplace_back(reason.c_str());
    }
    void enableLogCategory(const char* name) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        categories.emplace_back(name);
    }
    uint32_t inactivityMs() override { return inactivity; }
    TimerManager& timers() override { return m_timers; }
    time_t now() override { return clock ? clock : ::time(nullptr); }
    void pauseBeforeRestart() override { }

    std::atomic<bool> active { true };
    std::atomic<int> security { 0 };
    std::string passcode;
    std::string fallback;
    std::string loginLog;
    bool wireless = false;
    bool profiles = false;
    bool zigbee = false;
    bool motionSensor = true;
    bool lightSensor = true;
    uint32_t inactivity = 900000;
    time_t clock = 0;
    std::atomic<int> reboots { 0 };
    std::mutex mutex;
    std::vector<std::string> exits;
    std::vector<std::string> categories;

private:
    TimerManager& m_timers;
};
