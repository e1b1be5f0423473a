// The port router between the panel's dispatchers and its protocol device:
// master traffic to the elements, panel traffic to the device's queue, the
// online and offline edges, blinks and the clock, device and serial numbers,
// the link requests.
#include "VorpPanelTestServices.h"
#include "VorpTestDevice.h"
#include "VorpTestTransport.h"
#include "support/TempSysRoot.h"

#include "kv/kvSysRoot.h"
#include "phal/SleepManager.h"
#include "vorp/VORPRouter.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpEncryptData.h"
#include "vorp/VorpStack.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace {

// What the device hands over for a blink without a time: every wire field 0.
std::tm noTime()
{
    std::tm t {};
    // Month and year are shifted when read from the wire, month by 1 and year by 1900, so a wire
    // value of 0 gives -1 and -1900 here.
    t.tm_mon = -1;
    t.tm_year = -1900;
    t.tm_wday = 1;
    return t;
}

// Local time the given number of seconds from now, used as the clock of a master that runs ahead
// by that much.
std::tm localIn(int seconds)
{
    const std::time_t when = std::time(nullptr) + seconds;
    std::tm t {};
    localtime_r(&when, &t);
    return t;
}

// Calls the router's handlers directly with a real device behind it. What the router asks of the
// panel ends up in services.log, and what it sends to the master ends up in the device's queue.
class RouterTest : public SysRootTest {
protected:
    void SetUp() override
    {

        // The port counts must be in place before the router is made, because it registers with
        // the dispatchers for the ports there are.
        services.ports = 2;
        services.channelDispatcher.setPortCount(2);
        device.setPortCount(2);
        router = std::make_unique<VORPRouter>(services);
        router->setDevice(&device);
    }
    // The router unregisters when it is destroyed, so it has to go while the services and the
    // device still exist.
    void TearDown() override { router.reset(); }

    // online() calls the router's handler, while setState() changes the status held by the device.
    // Tests that go on to send a blink after coming online use both.
    void online() { router->onOnlineEvent(VorpBaseDevice::CONNECTION_NORMAL); }
    void setState(uint8_t state) { device.setConnectionStatus(state); }
    std::vector<std::string> calls(const std::string& prefix)
    {
        auto out = services.log.starting(prefix);
        return out;
    }
    // The bytes of every queued message, as text, for finding a payload.
    std::string queuedText()
    {
        std::string out;
        // Packets contain zero bytes, so each is appended with its length. Reading the queue this
        // way also empties it.
        for (auto& msg : device.takeAll())
            out.append(reinterpret_cast<const char*>(msg->packet()), msg->getLength());
        return out;
    }

    TestPanelServices services;
    FakeDeviceStack stack;
    TestDevice device { 25, &stack };
    // Held by pointer so that SetUp can make it after the port counts are set and a test can
    // destroy it early.
    std::unique_ptr<VORPRouter> router;
};

TEST_F(RouterTest, RegistersForEveryPortAndLeavesAgain)
{
    // Drops whatever was queued during setup, so that the next check sees the channel message
    // alone.
    device.takeAll();
    // Port 2 is the last port, so this would fail if the router had registered for the first one
    // only.
    services.channelDispatcher.sendChannel(2, 7, 1, nullptr);
    EXPECT_EQ(device.takeCommands(), std::vector<uint16_t> { VorpCommand::InputChannelON_DM });
    router.reset();
    services.channelDispatcher.sendChannel(2, 7, 1, nullptr);
    EXPECT_TRUE(device.takeCommands().empty()) << "a destroyed router still receives";
}

TEST_F(RouterTest, MasterChannelReachesTheElements)
{
    ElementRecorder element(services.log);
    services.channelDispatcher.registerElement(&element, 1, 5);
    router->onChannelEvent(1, 5, true);
    EXPECT_EQ(services.log.starting("channel"), std::vector<std::string> { "channel 1 5 1" });
}

TEST_F(RouterTest, MasterLevelsReachTheElementsByType)
{
    ElementRecorder element(services.log);
    services.levelDispatcher.registerLevel(&element, 1, 3, 0, nullptr);
    // Registering a level may already log a call, which must not be mixed up with the levels from
    // the master.
    services.log.take();
    VorpLevelValue value;
    value.setType(VorpLevelValue::UInt16);
    value.setInt(1000);
    router->onLevelEvent(1, 3, value);
    VorpLevelValue any;
    // A value of type Any has no matching panel type. It reaches the element as unsigned byte 0,
    // so the 77 is not passed on.
    any.setType(VorpLevelValue::Any);
    any.setInt(77);
    router->onLevelEvent(1, 3, any);
    EXPECT_EQ(
        services.log.starting("level"), (std::vector<std::string> { "level 1 3 UInt=1000", "level 1 3 UByte=0" }));
}

TEST_F(RouterTest, MasterStringsAndCommandsReachTheirHandlers)
{
    ElementRecorder handler(services.log);
    services.stringDispatcher.registerHandler(&handler, 1, true, true);
    router->onStringEvent(1, VorpString("hello", 5));
    router->onCommandEvent(1, VorpString("PAGE-Main", 9));
    EXPECT_EQ(services.log.take(), (std::vector<std::string> { "string 1 'hello'", "command 1 'PAGE-Main'" }));
}

TEST_F(RouterTest, PanelTrafficBecomesTheDevicesMessages)
{
    device.takeAll();
    router->channelInput(1, 4, 1, nullptr);
    router->channelInput(1, 4, 0, nullptr);
    router->channelOutput(2, 9, 1, nullptr);
    nVariant level;
    level.setUInt(300);
    router->levelInput(1, 2, &level, nullptr);
    // A null level queues nothing, and neither do the null string and the null command below. That
    // is why ten calls give seven messages.
    router->levelInput(1, 2, nullptr, nullptr);
    nStringVariant text(1);
    text = "abc";
    EXPECT_EQ(router->stringInput(1, &text), 0);
    EXPECT_EQ(router->stringInput(1, nullptr), -1);
    EXPECT_EQ(router->commandInput(1, &text), 0);
    EXPECT_EQ(router->commandInput(1, nullptr), -1);
    EXPECT_EQ(router->customEvent(1, 10, 700, 0, 1, 2, 3, nullptr), 0);
    EXPECT_EQ(device.takeCommands(),
        (std::vector<uint16_t> { VorpCommand::InputChannelON_DM, VorpCommand::InputChannelOFF_DM,
            VorpCommand::OutputChannelON_DM, VorpCommand::LevelValue_DM, VorpCommand::String_DM,
            VorpCommand::Command_DM, VorpCommand::Custom_DM }));
}

TEST_F(RouterTest, AnUnknownLevelTypeTravelsWithValueZero)
{
    // 0x33 is not a type that toLink() knows. It reports that through known, keeps the type number
    // and sets the value to 0, and levelInput() sends the result all the same.
    nVariant odd(0x33);
    bool known = true;
    const VorpLevelValue out = VORPRouter::toLink(odd, &known);
    EXPECT_FALSE(known);
    EXPECT_EQ(out.getType(), 0x33u);
    EXPECT_EQ(out.data()[0], 0);
    device.takeAll();
    router->levelInput(1, 2, &odd, nullptr);
    EXPECT_EQ(device.takeCommands().size(), 1u) << "the level is still sent";
}

TEST_F(RouterTest, WithoutADeviceNothingHappensAndTheSystemNumberIsZero)
{
    router->setDevice(nullptr);
    // Starts at 99 so that the 0 below proves the router wrote the answer.
    uint16_t system = 99;
    EXPECT_EQ(router->miscCommunication(CommunicationDispatcher::GetSystemNumber, &system, nullptr), 0);
    EXPECT_EQ(system, 0);
    router->onOnlineEvent(4);
    router->onChannelEvent(1, 1, true);
    EXPECT_TRUE(services.log.take().empty());
}

TEST_F(RouterTest, OnlineAndOfflineAreReportedOncePerEdge)
{
    ElementRecorder element(services.log);
    services.channelDispatcher.setChannelCount(1, 10);
    services.channelDispatcher.registerElement(&element, 1, 5);
    // The channel is switched on first so that going offline has something to clear.
    services.channelDispatcher.setChannelState(1, 5, 1);
    services.log.take();
    router->onOnlineEvent(4);
    // Status 5 counts as online too, so 4, 5, 4 is a single edge and is reported once.
    router->onOnlineEvent(5);
    router->onOnlineEvent(4);
    const auto up = services.log.take();
    EXPECT_EQ(std::count(up.begin(), up.end(), "com online"), 1);
    EXPECT_EQ(std::count(up.begin(), up.end(), "com address 1 25"), 1);
    EXPECT_EQ(std::count(up.begin(), up.end(), "watchdog VORP 300"), 1);
    EXPECT_TRUE(router->hasWatchdog());
    router->onOnlineEvent(2);
    // The order matters: the elements see their channels go off before the panel is told that the
    // link is offline. A second offline status is no edge and does nothing.
    EXPECT_EQ(services.log.take(), (std::vector<std::string> { "channel 1 5 0", "com offline", "com status 0" }));
    router->onOnlineEvent(2);
    EXPECT_TRUE(services.log.take().empty());
    router->onOnlineEvent(4);
    EXPECT_TRUE(services.log.starting("watchdog").empty()) << "the watchdog client is made once";
}

TEST_F(RouterTest, BlinkWhileRegisteringOnlyLogs)
{
    // Status 3 is the registering stage. A blink then is neither counted nor passed on, even
    // though it carries a valid time.
    setState(3);
    services.log.take();
    router->onBlinkEvent(true, localIn(0));
    EXPECT_TRUE(services.log.take().empty());
    EXPECT_EQ(services.stat(VorpLinkStatistics::BlinkMsgsRecStat), 0);
}

// One blink and the status number it must report. Without encryption data the LED decides between
// 1 and 2; with it, the state selects another number.
struct BlinkStatusCase {
    const char* name;
    bool encrypted;
    // Used only when encrypted is true; otherwise the device is given no encryption data.
    uint32_t state;
    bool led;
    int status;
};

class BlinkStatus : public RouterTest, public ::testing::WithParamInterface<BlinkStatusCase> { };

TEST_P(BlinkStatus, ReportsTheConnectionStatus)
{
    const auto& c = GetParam();
    setState(4);
    if (c.encrypted) {
        VorpEncryptData data;
        data.state = c.state;
        device.setEncryptData(25, &data);
    }
    services.log.take();
    // The blink carries no time, so this also checks that an all-zero time is not taken for a
    // date.
    router->onBlinkEvent(c.led, noTime());
    EXPECT_EQ(
        services.log.starting("com status"), std::vector<std::string> { "com status " + std::to_string(c.status) });
    EXPECT_EQ(services.stat(VorpLinkStatistics::BlinkMsgsRecStat), 1);
    EXPECT_TRUE(services.log.starting("clock").empty()) << "a blink without a time set the clock";
}

INSTANTIATE_TEST_SUITE_P(Router, BlinkStatus,
    ::testing::Values(BlinkStatusCase { "PlainLedOn", false, 0, true, 2 },
        BlinkStatusCase { "PlainLedOff", false, 0, false, 1 },
        BlinkStatusCase { "AuthenticatedLedOn", true, 1, true, 4 },
        BlinkStatusCase { "EncryptedLedOff", true, 2, false, 5 }, BlinkStatusCase { "InvalidUser", true, 3, true, 7 },
        BlinkStatusCase { "AccessNotAllowed", true, 4, false, 8 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RouterTest, TheClockFollowsTheMasterAfterOnlineOnSkewAndHourly)
{
    setState(4);
    online();
    services.log.take();
    // The skew is only 10 seconds, yet the clock is set because an online edge leaves an update
    // pending. Setting it clears the pending mark.
    router->onBlinkEvent(true, localIn(10));
    EXPECT_EQ(calls("clock").size(), 1u) << "the first blink after online sets the clock";
    EXPECT_FALSE(router->clockUpdatePending());
    services.log.take();
    router->onBlinkEvent(true, localIn(10));
    EXPECT_TRUE(calls("clock").empty()) << "10 s within the hour do not";
    // The same kind of blink with 31 seconds of skew is enough without a pending update, and it
    // rotates the login log as well.
    router->onBlinkEvent(true, localIn(31));
    EXPECT_EQ(calls("clock").size(), 1u) << "31 s skew does";
    EXPECT_EQ(calls("loginlog").size(), 1u);
    services.log.take();
    // Status 1 is an offline edge. Coming back online marks the update as pending again, so the 10
    // seconds that were ignored before now set the clock.
    router->onOnlineEvent(1);
    setState(4);
    online();
    services.log.take();
    router->onBlinkEvent(true, localIn(10));
    EXPECT_EQ(calls("clock").size(), 1u) << "online again, the next blink sets it";
}

struct CalendarCase {
    const char* name;
    int month, day, year, hour, minute, second; // as on the wire: month from 1, four-digit year
};

class OutsideTheCalendar : public RouterTest, public ::testing::WithParamInterface<CalendarCase> {
protected:
    // Applies the same shifts as the wire reader: month 13 becomes tm_mon 12 and year 0 becomes
    // tm_year -1900.
    static std::tm wireTime(const CalendarCase& c)
    {
        std::tm t {};
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_year = c.year - 1900;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        return t;
    }
};

TEST_P(OutsideTheCalendar, NeverSetsTheClock)
{
    setState(4);
    online();
    services.log.take();
    router->onBlinkEvent(true, wireTime(GetParam()));
    EXPECT_TRUE(calls("clock").empty()) << "a blink set the clock";
    // A refused time must not use up the pending update; otherwise the clock would stay wrong
    // until a large skew or the next hourly update.
    EXPECT_TRUE(router->clockUpdatePending()) << "the next good time must still set it";
    router->onTimeDateEvent(wireTime(GetParam()));
    EXPECT_TRUE(calls("clock").empty()) << "the time command set the clock";
    router->onBlinkEvent(true, localIn(10));
    // The log was last emptied before the bad times were sent, so a count of 1 means that the good
    // time alone set the clock.
    EXPECT_EQ(calls("clock").size(), 1u);
}

// Each row breaks the calendar in one field, except the last, where every field has its highest
// wire value. mktime() would not reject such dates but normalise them: 30 February 2025 would
// become 2 March, and hour 24 would become midnight of the next day. The fields therefore have to
// be checked themselves.
INSTANTIATE_TEST_SUITE_P(Router, OutsideTheCalendar,
    ::testing::Values(CalendarCase { "Month13", 13, 2, 2025, 14, 5, 9 },
        CalendarCase { "MonthZero", 0, 2, 2025, 14, 5, 9 }, CalendarCase { "DayZero", 3, 0, 2025, 14, 5, 9 },
        CalendarCase { "February30", 2, 30, 2025, 14, 5, 9 },
        CalendarCase { "February29OfACommonYear", 2, 29, 2023, 1, 0, 0 },
        CalendarCase { "YearZero", 3, 2, 0, 14, 5, 9 }, CalendarCase { "Hour24", 3, 2, 2025, 24, 0, 0 },
        CalendarCase { "Minute60", 3, 2, 2025, 23, 60, 0 }, CalendarCase { "AllOnes", 255, 255, 65535, 255, 255, 255 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RouterTest, TheMastersTimeSetsTheClock)
{
    std::tm t {};
    t.tm_year = 125;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_min = 6;
    t.tm_sec = 7;
    router->onTimeDateEvent(t);
    // tm_year 125 is 2025 and tm_mon 2 is March. The time command sets the clock first and then
    // reports the new time, without rotating the login log.
    EXPECT_EQ(services.log.take(), (std::vector<std::string> { "clock 2025-03-04 05:06:07", "com time" }));
}

TEST_F(RouterTest, DeviceNumbersFromTheMaster)
{
    // The settings file goes where the loader's data paths point: this root.
    const GfString previous = XmlDataPaths::getInstance()->getDataDirectory();
    // The data paths are one shared object for the whole test program, so the old directory is put
    // back at the end. An ASSERT_ in between would return early and skip that, which is why the
    // checks are EXPECT_.
    XmlDataPaths::getInstance()->setRootDirectory(GfString(kvSysPath("/opt/qel")));
    sysroot.write("/opt/qel/user/.keep", "");
    services.localInfo.setDeviceNumber(10002, false);
    services.log.take();
    // 32000 is refused and the stored number stays. The number already in use, sent next, changes
    // nothing either, so neither call notifies the panel.
    router->onDeviceNumber(1, 32000);
    EXPECT_EQ(services.localInfo.get(&LocalRecord::deviceNumber), 10002);
    router->onDeviceNumber(1, 10002);
    EXPECT_TRUE(services.log.take().empty());
    router->onDeviceNumber(1, 10001);
    EXPECT_EQ(services.localInfo.get(&LocalRecord::deviceNumber), 10001);
    EXPECT_FALSE(services.localInfo.isDirty()) << "the settings file was not written";
    EXPECT_EQ(services.log.take(), std::vector<std::string> { "notify 0" });
    // A dynamic address changes the number in use but not the stored one: getDeviceNumber() gives
    // 77 while the record and the settings file keep 10001.
    router->onDynamicAddress(77);
    EXPECT_EQ(services.localInfo.getDeviceNumber(), 77);
    EXPECT_EQ(services.localInfo.get(&LocalRecord::deviceNumber), 10001) << "a dynamic address is not stored";
    EXPECT_NE(sysroot.read("/opt/qel/local.leq").find("10001"), std::string::npos);
    XmlDataPaths::getInstance()->setDataDirectory(previous);
}

// The bytes the master sends, the answer of the store and the calls that must follow, in order. An
// empty call list means that the number was refused before it reached the store.
struct SerialCase {
    const char* name;
    // At most 16 bytes, since the test copies them into a 16-byte array. A string object is used
    // because it can hold a zero byte in the middle.
    std::string bytes;
    int nvResult;
    std::vector<std::string> calls;
    int result;
};

class SerialNumber : public RouterTest, public ::testing::WithParamInterface<SerialCase> { };

TEST_P(SerialNumber, IsCheckedBeforeItIsStored)
{
    const auto& c = GetParam();
    services.serialResult = c.nvResult;
    // Starts as zeros, so a shorter number is padded to the full 16 bytes.
    uint8_t serial[16] = {};
    std::copy(c.bytes.begin(), c.bytes.end(), serial);
    services.log.take();
    // Only the sign of the result is compared, so any negative value counts as a refusal.
    EXPECT_EQ(router->onSerialNumber(serial, 16) >= 0, c.result >= 0);
    EXPECT_EQ(services.log.take(), c.calls);
}

// Sixteen characters leave no room for a terminating zero, so the number must be read by its
// length. AB, zero, CD is refused because bytes follow the first zero; its explicit length 5 keeps
// the literal from ending at that zero. The control character is written as two literals because a
// hex escape would swallow the digits behind it. When the store refuses, the attempt is logged but
// no com serial report follows.
INSTANTIATE_TEST_SUITE_P(Router, SerialNumber,
    ::testing::Values(SerialCase { "Printable", "SN-2024-0042", 0, { "serial 'SN-2024-0042'", "com serial" }, 0 },
        SerialCase { "FullSixteen", "ABCDEFGHIJKLMNOP", 0, { "serial 'ABCDEFGHIJKLMNOP'", "com serial" }, 0 },
        SerialCase { "Empty", "", 0, {}, -1 },
        SerialCase { "ControlCharacter",
            "SN\x01"
            "23",
            0, {}, -1 },
        SerialCase { "ShellText", std::string("a;b\n") + "c", 0, {}, -1 },
        SerialCase { "BytesAfterTheEnd", std::string("AB\0CD", 5), 0, {}, -1 },
        SerialCase { "RefusedByTheStore", "SN1", -1, { "serial 'SN1'" }, -1 }),
    [](const auto& info) { return std::string(info.param.name); });

// The standby exchange as the sleep manager hears it.
class RecordingSleep : public SleepManager {
public:
    explicit RecordingSleep(CallLog& log)
        : m_log(log)
    {
    }
    // The priority is left out of the log, so the test checks how often sleep is suspended and
    // resumed, not with which priority.
    void suspendSleep(suspendPriority) override { m_log.add("suspend"); }
    void resumeSleep(suspendPriority) override { m_log.add("resume"); }
    void handleStandbyResponse(int value) override { m_log.add("standby " + std::to_string(value)); }
    void handleGotoStandby() override { m_log.add("gotostandby"); }
    void handleStandbyPingResponse(int value) override { m_log.add("ping " + std::to_string(value)); }

private:
    CallLog& m_log;
};

TEST_F(RouterTest, RegisteringHoldsSleepOffOnceAndTheStandbyExchangeReachesIt)
{
    CallLog sleepLog;
    RecordingSleep sleep(sleepLog);
    services.sleep = &sleep;
    router->onOnlineEvent(3);
    // The repeated statuses check the balance: the second 3 must not suspend again and the second
    // 4 must not resume again, or the sleep manager's count would drift.
    router->onOnlineEvent(3);
    router->onOnlineEvent(4);
    router->onOnlineEvent(4);
    EXPECT_EQ(sleepLog.take(), (std::vector<std::string> { "suspend", "resume" })) << "suspensions must balance";
    router->onStandbyResponse(2);
    router->onGoToStandby(1);
    router->onStandbyPingResponse(7, noTime(), 0, nullptr, 0);
    EXPECT_EQ(sleepLog.take(), (std::vector<std::string> { "standby 2", "gotostandby", "ping 7" }));
    // The sleep manager is local to this test, while the router lives until TearDown, so the
    // pointer is cleared before it dangles.
    services.sleep = nullptr;
}

TEST_F(RouterTest, RebootAndIdentifyModeAndMasterStatus)
{
    router->onRebootEvent(0);
    router->onIdentifyModeEvent(1, 2, 3, VorpString("id", 2));
    router->onMasterStatus(1, "ok");
    // The master status adds no call to the log; it shows only in the statistics below.
    EXPECT_EQ(services.log.take(), (std::vector<std::string> { "reboot", "com custom 1 2 3 'id'" }));
    EXPECT_EQ(services.stat(VorpLinkStatistics::MasterStatusMsgRec), 1);
}

TEST_F(RouterTest, LinkRequestsOfTheCommunicationDispatcher)
{
    device.takeAll();
    // These requests go in through the dispatcher, which passes them to the router as its
    // registered link, and the router turns them into device calls.
    CommunicationDispatcher& com = services.communicationDispatcher;
    com.sendMasterStatus();
    EXPECT_EQ(services.stat(VorpLinkStatistics::MasterStatusMsgSent), 1);
    com.setDeviceNumber(31);
    EXPECT_EQ(com.getDeviceNumber(), 31);
    EXPECT_EQ(com.getSystemNumber(), 1);
    std::tm t = localIn(0);
    com.sendTimeDate(&t);
    // An unknown request answers 0 and queues nothing. Setting the device number queues nothing
    // either, so two messages remain.
    EXPECT_EQ(router->miscCommunication(99, nullptr, nullptr), 0);
    EXPECT_EQ(device.takeCommands(),
        (std::vector<uint16_t> { VorpCommand::MasterStatusRequest_DM, VorpCommand::SetTimeDate }));
}

TEST_F(RouterTest, WebControlIsAnnouncedWithTheInterfaceAddress)
{
    VorpStack linkStack;
    TestTransport link("Ethernet");
    link.setInterfaceName("lo");
    linkStack.addTransport(&link, 50, 0);
    // The name is the same as the interface of the transport, and the address is the one that must
    // appear in the announcement.
    services.wired = "lo";
    services.address = "192.168.1.20";
    services.localInfo.setWebName("panel");
    services.localInfo.setWebPort(5900);
    device.takeAll();
    // The router has no stack yet, so there is no transport to announce the address of.
    services.communicationDispatcher.setRfbServerState(1);
    EXPECT_TRUE(device.takeAll().empty()) << "announced without a transport";

    router->setStack(&linkStack);
    link.link(true);
    // The transport becomes the current one only when the stack checks its modes, so the link has
    // to be up before this call.
    linkStack.checkModes();
    ASSERT_EQ(linkStack.getCurrentTransport(), &link);
    services.communicationDispatcher.setRfbServerState(1);
    const std::string sent = queuedText();
    // The text holds the quoted web name, the interface address, the web port and the server state
    // 1, which were all set above.
    EXPECT_NE(sent.find("P7WC-\"panel\",192.168.1.20,5900,1"), std::string::npos) << sent;
    // The transport was declared after the stack and is destroyed first, so the stack is stopped
    // while it still exists.
    linkStack.stop();
    link.stop();
}

} // namespace
