// What the settings tests share: a platform whose answers each test sets, a
// host that records what the stores ask of the layers above them, and a
// fixture that puts both in place under a fresh system root with the file
// loader's root directory in it.
#pragma once

#include "event/Event.h"
#include "kv/kvSysRoot.h"
#include "phal/NvData.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "settings/LocalKeys.h"
#include "settings/SettingsHost.h"
#include "support/FakePhal.h"
#include "support/MemoryNvStore.h"
#include "support/TempSysRoot.h"
#include "xml/XmlDataPaths.h"
#include "xml/XmlParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Puts a value in place as the file would: no dirty mark, no range check.
inline void put(LocalInfo& settings, const char* key, long value)
{
    settings.setParameter(XmlParser::lookupTag(LocalKeys::tagTable(), key), std::to_string(value).c_str(), nullptr);
}

// The phal tests' platform, with the answers the settings rules ask and a
// record of the setup pages it was asked to refresh.
class SettingsFakePhal : public FakePhal {
public:
    DockingStation* getDockingStation() override { return m_dockingStation; }
    void updateSensorSetup(int, int) override { m_refreshes.push_back("sensor"); }
    void updatePowerSetup(int, int) override { m_refreshes.push_back("power"); }
    void updateSetupButton(int, int) override { m_refreshes.push_back("button"); }
    void updateSetupScreen() override { m_refreshes.push_back("screen"); }
    void updateInfoSetup(int, int) override { m_refreshes.push_back("info"); }
    bool panelTimeoutInSeconds() override { return m_seconds; }
    int shutdownTimeoutInDays() override { return m_days ? 1 : 0; }
    bool isPanelTimeoutRequired() override { return m_timeoutRequired; }
    bool isDeviceTrelnetValid(int value) override { return m_trelnet.empty() || m_trelnet.count(value) != 0; }
    bool supportsRoamingA() override { return m_roamingA; }

    // The i.MX platform's answers by default.
    bool m_seconds = true;
    bool m_days = false;
    bool m_timeoutRequired = false;
    bool m_roamingA = true;
    std::set<int> m_trelnet { 2 };
    DockingStation* m_dockingStation = nullptr;
    std::vector<std::string> m_refreshes;
};

class RecordingSettingsHost : public SettingsHost {
public:
    int currentAudioDevice() override { return m_audioDevice; }
    void serialSpeedChanged(uint32_t code) override { m_speeds.push_back(code); }
    bool hasPressureCalibration() override { return m_pressure; }
    bool lockCradle() override { return ++m_locks, true; }
    bool unlockCradle() override { return ++m_unlocks, true; }
    void setDockingStationEnable(DockingStation*, bool enable) override { m_stationEnable.push_back(enable); }
    void postEvent(Event* event) override
    {
        m_events.push_back(event->getType());
        delete event;
    }
    void sendString(uint16_t port, const GfString& text) override
    {
        m_strings.push_back(std::to_string(port) + ":" + std::string(text));
    }
    void sendPageTrackingString() override { ++m_pageTracking; }
    bool showKeyboard(const GfString& popup, const GfString& initial, const char* prompt, void* owner,
        KeyboardCallback done, KeyboardCallback abort) override
    {
        m_keyboards.push_back(std::string(popup) + "|" + std::string(initial) + "|" + prompt);
        m_owner = owner;
        m_done = done;
        m_abort = abort;
        return true;
    }

    int m_audioDevice = 1;
    bool m_pressure = false;
    int m_locks = 0;
    int m_unlocks = 0;
    int m_pageTracking = 0;
    std::vector<bool> m_stationEnable;
    std::vector<Event::EventType> m_events;
    std::vector<uint32_t> m_speeds;
    std::vector<std::string> m_strings;
    std::vector<std::string> m_keyboards;
    void* m_owner = nullptr;
    KeyboardCallback m_done = nullptr;
    KeyboardCallback m_abort = nullptr;
};

// Every test: its own system root holding "/opt/qel" with the product
// configuration, the file loader's root there, the platform and the host in
// place, and a fresh settings record made after them.
class SettingsTest : public SysRootTest {
protected:
    static constexpr const char* c_FactoryPasscode = "4711";

    void SetUp() override
    {
        m_previousData = XmlDataPaths::getInstance()->getDataDirectory();
        XmlDataPaths::getInstance()->setRootDirectory(GfString(kvSysPath("/opt/qel")));
        // The loader's paths pass through its data folder "user/".
        sysroot.write("/opt/qel/user/.keep", "");
        sysroot.write("/opt/qel/product.conf", std::string("setupPasscode=") + c_FactoryPasscode + "\n");
        PHALKeeper::getInstance()->setPhal(&phal);
        SettingsHost::set(&host);
        settings = std::make_unique<LocalInfo>();
    }
    void TearDown() override
    {
        settings.reset();
        SettingsHost::set(nullptr);
        PHALKeeper::getInstance()->setPhal(nullptr);
        XmlDataPaths::getInstance()->setDataDirectory(m_previousData);
    }

    std::string localPath() const { return sysroot.path("/opt/qel/local.leq"); }
    std::string localText() const { return sysroot.read("/opt/qel/local.leq"); }
    // What xmllint says of a file: empty when it is well formed.
    static std::string xmllintErrors(const std::string& path)
    {
        if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
            return "xmllint missing (tools/install-deps installs libxml2-utils)";
        std::string out;
        FILE* p = ::popen(("xmllint --noout '" + path + "' 2>&1").c_str(), "r");
        char line[256];
        while (p && std::fgets(line, sizeof line, p))
            out += line;
        int status = p ? ::pclose(p) : -1;
        return status == 0 ? out : "xmllint status " + std::to_string(status) + ": " + out;
    }

    SettingsFakePhal phal;
    RecordingSettingsHost host;
    std::unique_ptr<LocalInfo> settings;

private:
    GfString m_previousData;
};
