/*
 * Checks the platform base class PHAL through FakePhal and small subclasses of it. One table asks
 * for the answers a platform gives when it overrides nothing, and further tests look at the log
 * lines of features it lacks. The thread tests follow the handshake in which run() signals that it
 * is running, sees the stop request and signals its end. The beep tests go through a recording
 * sound manager, and the interface tests through configuration files below a temporary system
 * root, since the choice of the primary interface depends on what is configured there.
 */
#include "kv/net/kvIpConfig.h"
#include "phal/PHALKeeper.h"
#include "support/FakePhal.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"
#include "support/TestDeadline.h"
#include "support/TestHost.h"

#include "kv/kvTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

namespace {

struct DefaultCase {
    const char* name;
    // Takes the base type, so a plain call goes through virtual dispatch, while one written
    // p.PHAL::name() gets the base answer even where FakePhal has its own.
    std::function<std::string(PHAL&)> ask;
    // Held as text so that one table can carry flags, numbers and strings; std::to_string turns a
    // bool into "0" or "1".
    std::string expected;
};

// Building a std::string from a null pointer is undefined, so null gets a text of its own. This
// also keeps a null answer apart from an empty one.
std::string text(const char* s)
{
    return s ? s : "(null)";
}

class PhalDefaults : public ::testing::TestWithParam<DefaultCase> { };

TEST_P(PhalDefaults, AnswersNeutralValue)
{
    FakePhal phal;
    EXPECT_EQ(GetParam().ask(phal), GetParam().expected);
}

// The name is turned into a string and ends up as the test's name, so it must be unique in the
// table and hold only letters, digits or underscores. The lambda captures nothing: the expression
// can use p, but no local variable.
#define ROW(name, expr, expected)                                                                                      \
    DefaultCase                                                                                                        \
    {                                                                                                                  \
#name, [](PHAL & p) { return std::to_string(expr); }, expected                                                 \
    }
// For answers that are C strings, which may be null; std::to_string in ROW would not take them.
#define TEXT(name, expr, expected)                                                                                     \
    DefaultCase                                                                                                        \
    {                                                                                                                  \
#name, [](PHAL & p) { return text(expr); }, expected                                                           \
    }

// The qualified calls on interface names ask the base class itself, because other tests in this
// file steer those answers through m_wired and m_current. getDockingStation gives a pointer that
// is no text, so it is first mapped to "dock" or null.
INSTANTIATE_TEST_SUITE_P(Phal, PhalDefaults,
    ::testing::Values(ROW(supportsSip, p.supportsSip(), "0"), ROW(supportsIntercom, p.supportsIntercom(), "0"),
        ROW(supportsDynamicImages, p.supportsDynamicImages(), "1"),
        ROW(imageCacheCapability, p.imageCacheCapability(), "1"),
        ROW(audioGainCapability, p.audioGainCapability(), "1"),
        ROW(hasSerialSensorBoard, p.hasSerialSensorBoard(), "0"), ROW(tableBoxCapability, p.tableBoxCapability(), "0"),
        ROW(videoInputCount, p.getVideoInputCount(), "2"), TEXT(videoInputNameNegative, p.getVideoInputName(-1), ""),
        TEXT(videoInputName0, p.getVideoInputName(0), "Composite"),
        TEXT(videoInputName1, p.getVideoInputName(1), "S Video"),
        TEXT(videoInputNamePastEnd, p.getVideoInputName(2), ""),
        ROW(defaultScreenWidth, p.getDefaultScreenWidth(), "640"),
        ROW(defaultScreenHeight, p.getDefaultScreenHeight(), "480"),
        ROW(defaultRefreshRate, p.getDefaultRefreshRate(), "60"), ROW(isHighCurrentLogsFalse, p.isHighCurrent(), "0"),
        ROW(supportsRoamingALogsTrue, p.supportsRoamingA(), "1"),
        ROW(supportsSharedWEPLogsFalse, p.supportsSharedWEP(), "0"), TEXT(modelNameLogsEmpty, p.getModelName(), ""),
        TEXT(touchVersionLogsEmpty, p.getTouchVersion(), ""), ROW(nfcEnableLogsZero, p.nfcEnable(true), "0"),
        ROW(prepareFirmwareLogsFalse, p.prepareFirmware(), "0"),
        ROW(factoryFirmwareLogsFalse, p.factoryFirmware(), "0"),
        ROW(previousFirmwareLogsFalse, p.previousFirmware(), "0"),
        TEXT(wiredName, p.PHAL::getWiredInterfaceName(), "eth0"),
        TEXT(wirelessName, p.PHAL::getWirelessInterfaceName(), "eth1"), TEXT(usbName, p.getUsbInterfaceName(), "usb0"),
        TEXT(currentInterfaceNull, p.PHAL::getCurrentInterface(), "(null)"),
        ROW(enforceInterfaceBindingLogsTrue, p.enforceInterfaceBinding(), "1"),
        ROW(rebootSystemFalse, p.rebootSystem(true), "0"), ROW(shutdownTimeoutInDays, p.shutdownTimeoutInDays(), "0"),
        ROW(isDeviceTrelnetValid, p.isDeviceTrelnetValid(5), "1"), ROW(ramdiskSizeLogsZero, p.getRamdiskSize(), "0"),
        ROW(lowMemoryThresholdLogsZero, p.getLowMemoryThreshold(), "0"),
        ROW(supportDhcpLogsTrue, p.supportDhcp("usb0"), "1"), ROW(rotation, p.getRotation(), "0"),
        ROW(setRotationLogsZero, p.setRotation(90), "0"), ROW(setTouchRotationLogsZero, p.setTouchRotation(90), "0"),
        ROW(setDisplayRotationLogsZero, p.setDisplayRotation(90), "0"), TEXT(loginLogPath, p.getLoginLogPath(), ""),
        ROW(supportsOpenGLLogsZero, p.supportsOpenGL(), "0"), ROW(maxStringSize, p.getMaxStringSize(), "200"),
        ROW(maxCommandSize, p.getMaxCommandSize(), "200"), ROW(gestureMinStroke, p.m_gestureMinStroke, "20"),
        TEXT(identityBeforeAnySet, p.getIdentityString(), "N/A"),
        TEXT(dockingStationNull, p.getDockingStation() ? "dock" : nullptr, "(null)")),
    [](const ::testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.name); });

#undef ROW
#undef TEXT

std::string notImplementedLine(const char* name)
{
    return std::string("Method [PHAL::") + name + "] invoked but not implemented in child class";
}

TEST(Phal, MissingFeaturesLogTheirNameAndChangeNothing)
{
    // The category is switched on before the calls, because the checks count the lines they log in
    // it.
    Logger::Instance()->Enable("phal");
    LineCollector lines;
    FakePhal phal;
    // Starting from 5 and 6, the zeros below prove that the call wrote both results and did not
    // just leave them alone.
    int width = 5, height = 6;
    phal.verifyTouchResolution(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    phal.updatePanel();
    phal.powerOff();
    phal.setEthernetMode(1);
    phal.enableDisableTouch(false);
    phal.setExternalLedState(1, 1, 0, 1);
    EXPECT_EQ(phal.supportsOpenGL(), 0);
    // Each of these methods was called once above, so a count of one catches a missing line as
    // well as a doubled one. The name behind the check tells which method failed.
    for (const char* name : { "verifyTouchResolution", "updatePanel", "powerOff", "setEthernetMode",
             "enableDisableTouch", "setExternalLedState", "supportsOpenGL" })
        EXPECT_EQ(lines.with(notImplementedLine(name)).size(), 1u) << name;
    // These three log a shorter wording than the group above, so they are checked against literal
    // texts.
    phal.restoreDefaultSettings();
    phal.deleteUserPages();
    EXPECT_EQ(phal.setLoginBanner(2), 0);
    for (const char* text : { "PHAL::restoreDefaultSettings Not Implemented", "PHAL::deleteUserPages Not Implemented",
             "PHAL::setLoginBanner Not Implemented" })
        EXPECT_EQ(lines.with(text).size(), 1u) << text;
    phal.supportsSip();
    EXPECT_TRUE(lines.with("[PHAL::supportsSip]").empty()) << "constant answers do not log";
}

TEST(Phal, IdentityStringKeepsNineteenCharacters)
{
    FakePhal phal;
    // The text has 30 characters and is cut after 19: "v1.2." and 14 digits remain.
    phal.setIdentityString("v1.2.3456789012345678901234567");
    EXPECT_STREQ(phal.getIdentityString(), "v1.2.34567890123456");
    phal.setIdentityString(nullptr);
    // Null clears the string to "", which differs from the "N/A" that is given before any set.
    EXPECT_STREQ(phal.getIdentityString(), "");
}

TEST(Phal, RotationAliasesFollowGetRotation)
{
    // Only getRotation is overridden, so the three other answers can be 270 only by asking it. A
    // platform that turns all of them alike needs just this one override.
    struct Rotated : FakePhal {
        int getRotation() override { return 270; }
    } phal;
    EXPECT_EQ(phal.getUiRotation(), 270);
    EXPECT_EQ(phal.getTouchRotation(), 270);
    EXPECT_EQ(phal.getDisplayRotation(), 270);
}

TEST(Phal, UpdateResolutionAsksTheScreen)
{
    FakePhal phal;
    int w = 0, h = 0, r = 0;
    phal.updateResolution(&w, &h, &r);
    // The width differs from the 640 of getDefaultScreenWidth, so the figures can't have come from
    // the defaults.
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(r, 60);
}

TEST(PhalKeeper, OneHolder)
{
    PHALKeeper* keeper = PHALKeeper::getInstance();
    EXPECT_EQ(keeper, PHALKeeper::getInstance());
    // The keeper exists without a platform, so a caller has to expect null here until one is set.
    EXPECT_EQ(keeper->phal(), nullptr);
}

// --- The platform thread ---------------------------------------------------

class PhalThread : public SysRootTest { };

TEST_F(PhalThread, BaseRunAcknowledgesAndEnds)
{
    TestDeadline deadline(10);
    FakePhal phal;
    phal.startThread();
    // The base run has no loop: it signals that it is running and ends, so the thread may already
    // be over when this wait returns.
    EXPECT_EQ(phal.waitForRun(), 0);
    phal.stopThread(); // the run has ended or ends now: no endless wait
}

TEST_F(PhalThread, NeverStartedStopsAtOnce)
{
    TestDeadline deadline(10);
    FakePhal phal;
    // Without a thread nobody would signal an end, so stopThread must not wait for one.
    phal.stopThread();
}

// A monitor loop as the concrete platform runs it.
class LoopingPhal : public FakePhal {
public:
    // Stopping has to happen in this destructor. The loop uses m_loops and m_sawStop, which are
    // gone by the time a base destructor runs, so a stop made there would come too late.
    ~LoopingPhal() override { stopThread(); }
    // Turns as long as the state is c_threadRunning. stopThread changes the state to
    // c_threadStopRequested and then waits until signalStopped is called, so a run that left out
    // that call would keep the stopping thread waiting.
    int run() override
    {
        // Running is signalled from inside the loop, so a stop that follows
        // the wait at once still finds a loop that has turned.
        while (threadState() == c_threadRunning) {
            // The old value is 0 only in the first turn, so running is signalled once however long
            // the loop lasts.
            if (m_loops++ == 0)
                signalRunning();
            kvTaskDelay(1);
        }
        // Recorded before signalStopped, because after that signal the waiting thread may go on to
        // read the flag or destroy the object.
        m_sawStop = threadState() == c_threadStopRequested;
        signalStopped();
        return c_threadStopped;
    }
    // Atomic because the platform thread counts while the test thread reads.
    std::atomic<long> m_loops { 0 };
    std::atomic<bool> m_sawStop { false };
};

TEST_F(PhalThread, StopWaitsForTheLoopToNotice)
{
    TestDeadline deadline(10);
    LoopingPhal phal;
    Logger::Instance()->Enable("phal");
    LineCollector lines;
    phal.startThread();
    phal.waitForRun();
    phal.stopThread();
    EXPECT_TRUE(phal.m_sawStop);
    EXPECT_EQ(lines.with("Started thread[PHAL]").size(), 1u);
    // Holds without a delay in the test, because waitForRun returns only after the loop has raised
    // the count.
    EXPECT_GT(phal.m_loops, 0);
    EXPECT_TRUE(sysroot.exists("/var/log/threads.log"));
}

TEST_F(PhalThread, DestroyingARunningPlatformStopsIt)
{
    TestDeadline deadline(10);
    auto phal = std::make_unique<LoopingPhal>();
    phal->startThread();
    phal->waitForRun();
    // No stopThread is called here; the destructor does it. The test has no check of its own and
    // passes if the reset returns in time.
    phal.reset();
}

// --- Beeps -------------------------------------------------------------------

TEST(PhalBeeps, InitLoadsTheSoundsOfTheSoundDirectory)
{
    TestHost host;
    RecordingSoundManager sound;
    host.m_sound = &sound;
    FakePhal phal;
    phal.init();
    // Four sounds are loaded in a fixed order, and three of them use the single beep's file. Later
    // checks rely on the order: the double beep is played as number 2 and the smart card beep as
    // number 4.
    EXPECT_EQ(sound.loaded(),
        (std::vector<GfString> {
            "/sounds/singleBeep.wav", "/sounds/doubleBeep.wav", "/sounds/singleBeep.wav", "/sounds/singleBeep.wav" }));
    EXPECT_EQ(phal.playDoubleBeep(), 7);
    EXPECT_EQ(phal.playSmartCardReadBeep(), 7);
    EXPECT_EQ(sound.played(), (std::vector<int> { 2, 4 }));
    // A new sound is loaded at once as the fifth, so the single beep now plays 5 and no longer the
    // one from init.
    phal.setSingleBeepSound("/sounds/other.wav");
    phal.playSingleBeep();
    EXPECT_EQ(sound.played().back(), 5);
}

TEST(PhalBeeps, NothingPlaysBeforeInitOrWithoutSoundManager)
{
    TestHost host;
    RecordingSoundManager sound;
    host.m_sound = &sound;
    FakePhal phal;
    // Before init no sound is loaded, so the call answers 0 and does not reach the sound manager,
    // although one is there.
    EXPECT_EQ(phal.playDoubleBeep(), 0);
    EXPECT_TRUE(sound.played().empty());
    // Both init and the play call have to cope with a host that has no sound manager.
    host.m_sound = nullptr;
    phal.init();
    EXPECT_EQ(phal.playSingleBeep(), 0);
    EXPECT_TRUE(sound.loaded().empty());
}

// --- Network interfaces ------------------------------------------------------

// Interfaces read through the configuration files of the system root: the
// loopback interface gets an interface file, so it counts as configured.
class PhalInterfaces : public SysRootTest {
protected:
    void SetUp() override { sysroot.write("/etc/sysconfig/network-scripts/ifcfg-lo", "BOOTPROTO=static\n"); }
    // Tells whether the machine running the test gives "lo" an address; 0 from kvIpConfigGet means
    // success. Tests that need the address skip themselves otherwise, as in a container without a
    // network.
    static bool loopbackHasAddress()
    {
        IpConfig config {};
        return kvIpConfigGet(&config, "lo", nullptr) == 0;
    }
};

TEST_F(PhalInterfaces, LastOfTwoSameNamesIsFound)
{
    FakePhal phal;
    phal.add("eth0");
    // The flag marks this second record as present, so the check on isPresent tells the two
    // records of the same name apart.
    phal.add("eth0", true);
    phal.add("usb0");
    NetworkInterface* found = phal.getNetworkInterface("eth0");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isPresent());
    EXPECT_EQ(found, phal.getNetworkInterfaces()[1].get());
    EXPECT_EQ(phal.getNetworkInterface("wlan0"), nullptr);
    EXPECT_EQ(phal.getNetworkInterface(nullptr), nullptr);
}

TEST_F(PhalInterfaces, PrimaryWithoutAnyListIsEmpty)
{
    FakePhal phal;
    // The name is an empty string and never null here, while the interface object for the same
    // situation is null.
    EXPECT_STREQ(phal.primaryEthernetInterface(), "");
    EXPECT_EQ(phal.getPrimaryNetworkInterface(), nullptr);
}

TEST_F(PhalInterfaces, PrimaryFallsBackToFirstNamedAndCachesOnceConfigured)
{
    if (!loopbackHasAddress())
        GTEST_SKIP() << "loopback has no address here";
    FakePhal phal;
    phal.add("");
    phal.add("zz-none0");
    phal.add("zz-none1");
    // The unnamed record is passed over and the first with a name is taken, although neither
    // "zz-none" interface is configured. This fallback is not kept: once "lo" is added, the same
    // call finds the configured interface and answers "lo".
    EXPECT_STREQ(phal.primaryEthernetInterface(), "zz-none0");
    phal.add("lo");
    EXPECT_STREQ(phal.primaryEthernetInterface(), "lo");
    EXPECT_EQ(phal.getPrimaryNetworkInterface(), phal.getNetworkInterface("lo"));
}

TEST_F(PhalInterfaces, EthernetAddressOfPresentWiredInterface)
{
    if (!loopbackHasAddress())
        GTEST_SKIP() << "loopback has no address here";
    FakePhal phal;
    phal.m_wired = "lo";
    phal.add("lo");
    // The interface has an address, but its record is not yet marked present; setPresent below is
    // the only change that makes the address appear. Number 0 asks for the wired interface, 1 for
    // the wireless one.
    EXPECT_EQ(phal.getEthernetAddress(0), nullptr) << "not present";
    EXPECT_EQ(phal.getEthernetAddress(1), nullptr) << "no wireless interface";
    phal.getNetworkInterface("lo")->setPresent(true);
    EXPECT_STREQ(phal.getEthernetAddress(0), "127.0.0.1");
    FakePhal other;
    other.m_wired = "zz-none0";
    // The reverse case: the record is marked present, but the machine has no such interface and so
    // no address for it.
    other.add("zz-none0", true);
    EXPECT_EQ(other.getEthernetAddress(0), nullptr) << "no hardware address";
}

struct ActiveCase {
    const char* name;
    // Whether the platform supports wireless at all; without it a current "eth1" counts as no kind
    // of active interface.
    bool wireless;
    // Null stands for a platform that reports no current interface, and then all three answers are
    // false.
    const char* current;
    const char* wiredName;
    bool wirelessActive, wiredActive, usbActive;
};

class PhalActive : public ::testing::TestWithParam<ActiveCase> { };

TEST_P(PhalActive, FollowsCurrentInterface)
{
    const ActiveCase& c = GetParam();
    FakePhal phal;
    phal.m_wireless = c.wireless;
    phal.m_current = c.current;
    phal.m_wired = c.wiredName;
    EXPECT_EQ(phal.isWirelessActive(), c.wirelessActive);
    EXPECT_EQ(phal.isWiredActive(), c.wiredActive);
    EXPECT_EQ(phal.isUsbActive(), c.usbActive);
}

// Each row expects at most one true answer. The last row shows that equal names are not enough for
// the wired answer: "e0" is both the current and the wired name, yet it does not count as active.
INSTANTIATE_TEST_SUITE_P(Phal, PhalActive,
    ::testing::Values(ActiveCase { "noCurrent", true, nullptr, "eth0", false, false, false },
        ActiveCase { "wired", true, "eth0", "eth0", false, true, false },
        ActiveCase { "wirelessSupported", true, "eth1", "eth0", true, false, false },
        ActiveCase { "wirelessUnsupported", false, "eth1", "eth0", false, false, false },
        ActiveCase { "usb", false, "usb0", "eth0", false, false, true },
        ActiveCase { "shortWiredName", false, "e0", "e0", false, false, false }),
    [](const ::testing::TestParamInfo<ActiveCase>& info) { return std::string(info.param.name); });

TEST_F(PhalInterfaces, ActiveNameIsCurrentElsePrimary)
{
    FakePhal phal;
    phal.add("zz-none0");
    EXPECT_STREQ(phal.getActiveInterfaceName(), "zz-none0");
    // This name was not added to the list, so the current interface is passed on as it is, without
    // a lookup. Only a null current name leads to the primary interface.
    phal.m_current = "eth1";
    EXPECT_STREQ(phal.getActiveInterfaceName(), "eth1");
}

} // namespace
