// The i.MX platform under a test system root: a board described as the kernel
// does it, services that record every call the platform makes into the
// subsystems above it, and a control link and sensor link that record theirs.
#pragma once

#include "imx/IMXControlLink.h"
#include "imx/IMXPHAL.h"
#include "imx/IMXPHALServices.h"
#include "imx/IMXSensorLink.h"
#include "kv/kvHostAction.h"
#include "kv/kvTimeScale.h"
#include "phal/NvData.h"
#include "support/Eventually.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace imxphaltest {

// A list of calls, shared by the fakes of one test.
class CallLog {
public:
    void add(const std::string& call)
    {
        // Every method that touches m_calls takes the lock, because the platform may log from a
        // thread of its own while the test reads.
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
    }
    std::vector<std::string> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    bool has(const std::string& call) const
    {
        // Searches a copy: calls() locks and releases the mutex itself, so the search holds no
        // lock. Taking m_mutex here as well would deadlock, as std::mutex is not recursive.
        auto all = calls();
        return std::find(all.begin(), all.end(), call) != all.end();
    }
    int count(const std::string& call) const
    {
        auto all = calls();
        return static_cast<int>(std::count(all.begin(), all.end(), call));
    }
    // Index of the first such call; -1 when none.
    int indexOf(const std::string& call) const
    {
        // Meant for checking order across the fakes, which write to one list. After the calls a,
        // b, a the index of a is 0 and that of b is 1. A missing call gives -1, which compares as
        // earlier than any real call, so check that both are present before comparing.
        auto all = calls();
        auto it = std::find(all.begin(), all.end(), call);
        return it == all.end() ? -1 : static_cast<int>(it - all.begin());
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// Keeps a reference to the log, not a copy, so the log must outlive the link.
class FakeLink : public IMXControlLink {
public:
    explicit FakeLink(CallLog& log)
        : m_log(log)
    {
    }
    VorpManagerHandle* getVorpManager() override { return nullptr; }
    void setTransportsEnabled(uint32_t mask, bool enabled) override
    {
        // The bool is promoted to int and prints as 1 or 0: mask 3 with true is logged as
        // "link.setTransportsEnabled 3 1".
        m_log.add("link.setTransportsEnabled " + std::to_string(mask) + " " + std::to_string(enabled));
    }
    void enableTransports(uint32_t mask, bool enabled) override
    {
        m_log.add("link.enableTransports " + std::to_string(mask) + " " + std::to_string(enabled));
    }
    void restartTransports() override { m_log.add("link.restartTransports"); }
    // The pointer refers to the buffer of m_interface and is valid only until a test changes that
    // string. While it is unset the caller gets an empty string, not null.
    const char* getCurrentInterfaceName() override { return m_interface.c_str(); }
    void addPort(uint16_t port, int flag) override
    {
        m_log.add("link.addPort " + std::to_string(port) + " " + std::to_string(flag));
    }

    std::string m_interface;

private:
    CallLog& m_log;
};

class FakeSensor : public IMXSensorLink {
public:
    explicit FakeSensor(CallLog& log)
        : m_log(log)
    {
    }
    bool sendPacket(const uint8_t packet[c_packetSize]) override
    {
        // Only the first two bytes are logged, the first as a character and the second as a
        // decimal number: { 'B', 65 } gives "sensor.send B65".
        m_log.add(std::string("sensor.send ") + char(packet[0]) + std::to_string(packet[1]));
        return true;
    }
    bool queryPacket(uint8_t packet[c_packetSize]) override
    {
        m_log.add(std::string("sensor.query ") + char(packet[0]));
        // The reply is fixed. Byte 0 keeps the request's letter and bytes 1 to 3 are overwritten,
        // so the caller's buffer needs at least four bytes.
        packet[1] = 2;
        packet[2] = 7;
        packet[3] = 31;
        return true;
    }

private:
    CallLog& m_log;
};

class RecordingServices : public IMXPHALServices {
public:
    void createTelnetKeeper() override { log.add("createTelnetKeeper"); }
    void deleteTelnetKeeper() override { log.add("deleteTelnetKeeper"); }
    void initTelnetKeeper() override { log.add("initTelnetKeeper"); }
    void createSound() override { log.add("createSound"); }
    void createRemoteDesktop() override { log.add("createRemoteDesktop"); }
    void createInputManager() override { log.add("createInputManager"); }
    void registerMediaManager() override { log.add("registerMediaManager"); }
    void createSetup() override { log.add("createSetup"); }
    void registerSip() override { log.add("registerSip"); }
    void createVideocom() override { log.add("createVideocom"); }
    void createPictureView() override { log.add("createPictureView"); }
    void startTouch() override { log.add("startTouch"); }
    // Each call makes a new sensor that the caller owns. It writes into this object's log, so it
    // must be destroyed before the services are.
    std::unique_ptr<IMXSensorLink> createSensorLink(const char* device) override
    {
        log.add(std::string("createSensorLink ") + device);
        return std::make_unique<FakeSensor>(log);
    }
    void installVideoCard() override { log.add("installVideoCard"); }
    bool isCameraEnabled() override { return cameraEnabled; }
    void switchCameraBus() override { log.add("switchCameraBus"); }
    void deleteServices() override { log.add("deleteServices"); }
    void resetColorPicker() override { log.add("resetColorPicker"); }
    void startVideoCards() override { log.add("startVideoCards"); }
    bool runDrawingPass() override
    {
        // The time is taken before the lock, so waiting for the mutex does not shift it. Passes go
        // into a list of their own and not into the log, which lets a test measure the gaps
        // between them without their filling the list of calls.
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(m_passMutex);
        m_passes.push_back(now);
        return drawingCompletes.load();
    }
    bool isPanelRaised() override { return raised.load(); }
    void setSensorLowPower(bool low) override { log.add("setSensorLowPower " + std::to_string(low)); }
    void suspendPeriodicChecks(bool suspend) override { log.add("suspendPeriodicChecks " + std::to_string(suspend)); }
    int getBrightnessSetting() override { return 65; }
    void getStoredScreen(int* width, int* height, int* refresh) override
    {
        *width = storedWidth;
        *height = storedHeight;
        *refresh = storedRefresh;
    }
    void storeScreen(int width, int height, int refresh) override
    {
        // The values are stored before the call is logged. A test that finds the "storeScreen"
        // entry through the log's mutex therefore also sees the new size, and getStoredScreen
        // hands the same three values back.
        storedWidth = width;
        storedHeight = height;
        storedRefresh = refresh;
        log.add("storeScreen " + std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(refresh));
    }
    void saveSettings() override { log.add("saveSettings"); }
    void exitApplication(const GfString& reason) override { log.add("exit " + std::string(reason)); }
    void setMfgTestPort(uint16_t port) override { log.add("setMfgTestPort " + std::to_string(port)); }
    bool hasSetup() override { return setup; }
    GfString getSelectedFirmwarePath() override { return GfString(firmwarePath.c_str()); }
    void setFirmwareStaged() override { log.add("setFirmwareStaged"); }
    bool isMfgTestProfileActive() override { return mfgProfile; }
    void activateDefaultProfile() override { log.add("activateDefaultProfile"); }
    void sendShutdownString() override { log.add("sendShutdownString"); }
    void updateSensorSetup(int a, int b) override
    {
        log.add("updateSensorSetup " + std::to_string(a) + " " + std::to_string(b));
    }
    bool hasPowerPage() override { return powerPage; }
    void updatePowerSetup(int value) override { log.add("updatePowerSetup " + std::to_string(value)); }
    void updateSetupButton(int a, int b) override
    {
        log.add("updateSetupButton " + std::to_string(a) + " " + std::to_string(b));
    }
    void updateSetupScreen() override { log.add("updateSetupScreen"); }
    void updateInfoSetup() override { log.add("updateInfoSetup"); }
    void hideConnectionPopups() override { log.add("hideConnectionPopups"); }
    bool hasSipUserAgent() override { return sip; }
    bool hasIntercom() override { return intercom; }
    int getSipState() override { return sipState; }
    void sipConfigUpdate() override { log.add("sipConfigUpdate"); }
    void endAllCalls() override { log.add("endAllCalls"); }
    void sipDisconnect() override { log.add("sipDisconnect"); }
    bool hasMediaManager() override { return media; }
    void shutdownAllStreams() override { log.add("shutdownAllStreams"); }
    void dumpAllStats() override { log.add("dumpAllStats"); }
    IMXControlLink* startControlLink(int startMode, PHALInfo* info) override
    {
        // Only the presence of info is recorded, not its contents: mode 1 with a null pointer logs
        // "startControlLink 1 noinfo".
        log.add("startControlLink " + std::to_string(startMode) + (info ? " info" : " noinfo"));
        // The link is a member of the services. The caller gets the same one each time and must
        // not delete it.
        return &link;
    }
    GfString getCurrentPageName() override
    {
        std::lock_guard lock(m_pageMutex);
        return GfString(page.c_str());
    }
    void flipToPage(const GfString& name) override
    {
        // Logged before the page changes, so a test that needs the new page must wait on
        // getCurrentPageName() and not on this entry. The brackets make an empty name visible as
        // "flipToPage []". The log's lock is released before m_pageMutex is taken, so the two are
        // never held together.
        log.add("flipToPage [" + std::string(name) + "]");
        std::lock_guard lock(m_pageMutex);
        if (name.empty()) {
            // An empty name means back, and previousPage stays as it is. From "Main", a flip to
            // "A" and then an empty one returns to "Main"; a second empty flip stays there. Before
            // any named flip previousPage is empty, so going back leaves an empty page name.
            page = previousPage;
        } else {
            previousPage = page;
            page = std::string(name);
        }
    }
    // Knows a single page name, and only while calibratePage is set; a test clears the flag to
    // play a project without that page.
    bool projectHasPage(const char* name) override { return calibratePage && std::string(name) == "__calibrate"; }
    void cancelCalibration() override { log.add("cancelCalibration"); }
    void executeCommand(uint16_t port, const GfString& text) override
    {
        log.add("command " + std::to_string(port) + " " + std::string(text));
    }
    GfString getWakeupString() override { return GfString(wakeup.c_str()); }
    void startRfbServer() override { log.add("startRfbServer"); }

    std::vector<std::chrono::steady_clock::time_point> passes()
    {
        std::lock_guard lock(m_passMutex);
        return m_passes;
    }

    // Declared before link, which holds a reference to it: members are built in this order and
    // destroyed in reverse.
    CallLog log;
    FakeLink link { log };
    // These two are atomic so that a test can change them while another thread is inside
    // runDrawingPass() or isPanelRaised().
    std::atomic<bool> drawingCompletes { true };
    std::atomic<bool> raised { true };
    bool cameraEnabled = false;
    int storedWidth = 0;
    int storedHeight = 0;
    int storedRefresh = 0;
    bool setup = true;
    bool powerPage = false;
    std::string firmwarePath;
    bool mfgProfile = false;
    bool sip = false;
    bool intercom = false;
    int sipState = 0;
    bool media = false;
    bool calibratePage = true;
    std::string page = "Main";
    std::string previousPage;
    std::string wakeup;

private:
    std::mutex m_passMutex;
    std::vector<std::chrono::steady_clock::time_point> m_passes;
    std::mutex m_pageMutex;
};

// A board of the given type under a fresh system root, and a platform over
// the recording services. The platform is made by make() so that a test can
// prepare files first; init() is the test's to call.
class ImxPhalTest : public SysRootTest {
protected:
    void SetUp() override
    {
        // Type 12 is "ZT-10" in the table of setBoard(). A test for another board calls setBoard()
        // again before the platform reads the file.
        setBoard(12);
        sysroot.write("/var/log/.keep", "");
        // Every platform line reaches the collector, whatever its level.
        Logger::Instance()->Enable("phal");
        // The kernel's control files exist on the panel; the platform writes
        // them, it never creates them.
        for (const char* path : { IMXPHAL::c_backlightPath, IMXPHAL::c_secondBacklightPath, IMXPHAL::c_displayGpioPath,
                 IMXPHAL::c_led0GpioPath, IMXPHAL::c_led2GpioPath, IMXPHAL::c_touchDisablePath,
                 IMXPHAL::c_touchTuningPath, IMXPHAL::c_progressPath, IMXPHAL::c_bootProgressPath,
                 "/sys/bus/i2c/devices/2-004a/self_test", "/sys/bus/i2c/devices/2-004b/self_test",
                 "/sys/bus/i2c/devices/2-005b/self_test", "/sys/power/shutdown" })
            sysroot.write(path, "");
        for (const char* dir : { "/mnt/logos", "/opt/qel/user", "/opt/upgrade", "/opt/etc" })
            sysroot.write(std::string(dir) + "/.keep", "");
    }
    void TearDown() override
    {
        // The platform goes first, while the services and the line collector still exist and
        // before the time scale changes under it.
        phal.reset();
        // The scale is set through a global function, so a value left by fastTime() would carry
        // over into the next test.
        kvTimeScaleSet(m_scale);
    }

    void setBoard(int type)
    {
        // The position in this table is the type number, so a name inserted in the middle would
        // shift the types after it.
        static const char* const names[] = { "ZP-W19", "ZP-W19R", "ZP-W19S", "ZP-W19SR", "ZP-W13", "ZP-W13R", "ZP-W10",
            "ZP-T10", "ZP-P05", "ZT-13", "ZT-13L", "ZT-13LL", "ZT-10", "ZT-10L", "ZT-10LL", "ZT-05", "ZT-05L" };
        // A type outside 0 to 16, such as -1 or 17, writes "ZX-99", a name that is not in the
        // table, for tests of an unknown board.
        sysroot.write("/proc/qel_board_id/name", std::string(type >= 0 && type < 17 ? names[type] : "ZX-99") + "\n");
        sysroot.write("/proc/qel_board_id/0/0/desc", "1a2 app   Panel application\n");
    }

    IMXPHAL& make()
    {
        // On a second call the new platform is built before the old one is destroyed, so both
        // share the services for a moment. The reference returned earlier is then no longer valid.
        phal = std::make_unique<IMXPHAL>(services);
        return *phal;
    }

    // Fast time for loops that wait seconds.
    void fastTime(double scale) { kvTimeScaleSet(scale); }

    std::string hostActions() const { return sysroot.read(c_kvHostActionLog); }

    template <class Pred> static bool waitFor(Pred pred, int ms = 5000)
    {
        return eventually(pred, std::chrono::milliseconds(ms));
    }

    TestHost host;
    LineCollector lines;
    RecordingServices services;
    // Declared after the services it refers to, so it would be destroyed before them even without
    // TearDown().
    std::unique_ptr<IMXPHAL> phal;

private:
    // Read when the fixture is constructed, before SetUp() and the test body, so it holds the
    // scale from before any fastTime() call.
    double m_scale = kvTimeScale();
};

} // namespace imxphaltest
