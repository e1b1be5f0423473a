// The power page's fakes: a battery the test scripts, a host that records
// what the page asks of the panel, and the fixture that puts the page over
// both with batLow at 20 %.
#pragma once

#include "SetupPageTest.h"
#include "phal/PowerManager.h"
#include "setup/SetupPower.h"
#include "setup/SetupPowerHost.h"

#include <atomic>
#include <string>

// A battery the test scripts; the fields are atomics so that the concurrency
// test may change them while the page reads.
class ScriptedPower : public PowerManager {
public:
    bool isOnExternalPower() override { return external; }
    bool hasBattery() override { return battery; }
    bool isDocked() override { return docked; }
    // Only battery 1 can be present; any other index is reported absent and has level 0.
    bool isBatteryPresent(int index) override { return index == 1 && battery; }
    bool isCharging() override { return charging; }
    bool isPowerFault(int) override { return fault; }
    int getChargeTime() override { return chargeTime; }
    int getRunTime() override { return runTime; }
    int getChargeLevel() override { return level; }
    // load() makes both branches a plain int. With the atomic itself either branch could be
    // converted to the other's type, and the expression would not compile.
    int getBatteryLevel(int index) override { return index == 1 ? level.load() : 0; }
    bool isCriticalLevel(int) override { return critical; }
    bool isChargeComplete(int) override { return complete; }
    const char* getVersion() override { return "v1.07"; }
    int getShutdownReason() override { return shutdownReason; }
    void dockedNotify() override { ++dockedNotices; }

    // The defaults describe an undocked panel running on a healthy battery, so a test sets only
    // what differs from that.
    std::atomic<bool> external { false };
    std::atomic<bool> battery { true };
    std::atomic<bool> docked { false };
    std::atomic<bool> charging { false };
    std::atomic<bool> complete { false };
    std::atomic<bool> critical { false };
    std::atomic<bool> fault { false };
    // In percent; 80 is far above the fixture's batLow of 20, so realize() meets no low battery.
    std::atomic<int> level { 80 };
    // In minutes: 125 is shown as 2:05.
    std::atomic<int> chargeTime { 0 };
    std::atomic<int> runTime { 300 };
    std::atomic<int> shutdownReason { 0 };
    std::atomic<int> dockedNotices { 0 };
};

// Actions add a line to the same record that the setup host writes to, so their order relative to
// the panel commands is kept. Questions are answered from the fields and leave no line.
class RecordingPowerHost : public SetupPowerHost {
public:
    RecordingPowerHost(SetupRecord& record, ScriptedPower& power)
        : m_record(record)
        , m_power(power)
    {
    }
    PowerManager* powerManager() override { return &m_power; }
    bool hasDockingStation() override { return false; }
    void suspendSleep() override { m_record.add("power suspendSleep"); }
    void resumeSleep() override { m_record.add("power resumeSleep"); }
    bool displayInactive() override { return m_inactive; }
    void noteUserActivity() override { m_record.add("power activity"); }
    void shutdownSet(uint32_t) override { }
    void shutdownSleep() override { m_record.add("power shutdownSleep"); }
    // Gives the same answer for any name and does not follow the attach and detach lines. A test
    // has to set m_popupShown itself when the page should find its popup open.
    bool hasPopup(const GfString&) override { return m_popupShown; }
    int warningNumber() override { return m_warning; }
    int loadSound(const GfString& path) override
    {
        m_record.add("power load " + std::string(path.c_str()));
        // A fixed id, so "power play 7" shows that the sound played is the one that was loaded.
        return 7;
    }
    void playSound(int id) override { m_record.add("power play " + std::to_string(id)); }
    GfString systemSoundDir() override { return "/sounds/"; }
    void controlLed(int id, int onTime, int, int, int) override
    {
        // Only the id and the on time are kept; a test cannot see the other three arguments.
        m_record.add("power led " + std::to_string(id) + "," + std::to_string(onTime));
    }
    void postDocked() override { m_record.add("power docked event"); }
    // Code 12 appears in the record as "project level 12=" and code 13 below as "project channel
    // 13=".
    Address batteryLevelAddress() override { return { 5, 12 }; }
    Address cradleChannelAddress() override { return { 5, 13 }; }
    void sendLevel(const Address& address, uint8_t value) override
    {
        m_record.add("project level " + std::to_string(address.code) + "=" + std::to_string(value));
    }
    void setChannel(const Address& address, bool on) override
    {
        m_record.add("project channel " + std::to_string(address.code) + "=" + (on ? "1" : "0"));
    }

    std::atomic<bool> m_inactive { false };
    std::atomic<bool> m_popupShown { false };
    std::atomic<int> m_warning { 0 };

private:
    SetupRecord& m_record;
    ScriptedPower& m_power;
};

class PowerPage : public SetupPageTest {
protected:
    void SetUp() override
    {
        SetupPageTest::SetUp();
        // batLow index 2: 20 %.
        settings.incBatLow();
        settings.incBatLow();
        // Steps down until the index is exactly 2, so a higher default does not matter.
        while (settings.get(&LocalRecord::batLow) > 2)
            settings.decBatLow();
        page = &install(SetupPageId::Power, std::make_unique<SetupPower>(*setup, powerHost, settings));
        // Brings the page to its starting state; clearing the record afterwards keeps that first
        // output out of the tests' counts.
        page->realize();
        record.clear();
    }
    void level(int value)
    {
        // The page notices a new level only when it checks, so each change is followed by one
        // check on the calling thread.
        power.level = value;
        page->periodicCheck();
    }

    // Declared before powerHost, which keeps a reference to it. The page uses both and is
    // destroyed in TearDown, before these members go.
    ScriptedPower power;
    RecordingPowerHost powerHost { record, power };
    SetupPower* page = nullptr;
};
