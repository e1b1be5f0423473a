// The console's command words: which handler each line reaches, with which
// argument, in exact and prefix forms and the near misses that must not
// match; and the help of a panel that has every capability, byte for byte.
// The handlers of a recording session write their name and argument in
// place of the work.
#include "CommandTableOrder.h"
#include "TelnetFixture.h"

#include "core/App.h"
#include "core/SetupInterface.h"
#include "support/CategoryLogLines.h"
#include "support/TestDeadline.h"
#include "telnet/HalvernDeviceTelnetSession.h"

#include <vector>

namespace {

class RecordingSession : public TelnetSession {
public:
    using TelnetSession::TelnetSession;
    ~RecordingSession() override = default;

    void help() override { mark("help"); }
    void msgOn(char* filter) override { mark("msgOn", filter); }
    void msgOff() override { mark("msgOff"); }
    void notSupported() override { mark("notSupported"); }

protected:
    int setIp(char* args) override { return mark("setIp", args); }
    int getIp(char* args) override { return mark("getIp", args); }
    int setDns(char* args) override { return mark("setDns", args); }
    int getDns(char* args) override { return mark("getDns", args); }
    int lampHours() override { return mark("lampHours"); }
    int showLog(char* args) override { return mark("showLog", args); }
    int showConnectionLog(char* args) override { return mark("showConnectionLog", args); }
    int showConnectionStats() override { return mark("showConnectionStats"); }
    int cachePurge(char* args) override { return mark("cachePurge", args); }
    int showCacheEnable() override { return mark("showCacheEnable"); }
    int cacheDump(char* args) override { return mark("cacheDump", args); }
    int toggleCacheEnable() override { return mark("toggleCacheEnable"); }
    int showCacheExpire() override { return mark("showCacheExpire"); }
    int setCacheExpire() override { return mark("setCacheExpire"); }
    int showCacheSize() override { return mark("showCacheSize"); }
    int setCacheSize() override { return mark("setCacheSize"); }
    int showSensors(char* args) override { return mark("showSensors", args); }
    int lightCal(char* args) override { return mark("lightCal", args); }
    int setZigbee(char* args) override { return mark("setZigbee", args); }
    int position(char* args) override { return mark("position", args); }
    int setBtPin(char* args) override { return mark("setBtPin", args); }
    int showAuditLog() override { return mark("showAuditLog"); }
    int clearAuditLog() override { return mark("clearAuditLog"); }
    int watchdog() override { return mark("watchdog"); }
    int maintenance(const char* word, char* args) override { return mark("maintenance", word, args); }
    int remoteDebug(int port) override { return mark("remoteDebug", std::to_string(port).c_str()); }
    int profileCommand(const char* word, char* args) override { return mark("profileCommand", word, args); }
    int radio(char* args) override { return mark("radio", args); }

private:
    int mark(const char* name, const char* first = nullptr, const char* second = nullptr)
    {
        std::string text = std::string("[") + name;
        for (const char* part : { first, second })
            if (part)
                text += std::string("|") + part;
        text += "]";
        kvFdPrintf(socket(), "%s", text.c_str());
        return 1;
    }
};

// A panel with every optional part but the wireless tools (whose commands
// would run them); "bare" takes all of them away.
class CapableHost : public TelnetTestHost {
public:
    using TelnetTestHost::TelnetTestHost;
    bool supportsPosition() override { return !bare; }
    bool supportsZigbee() override { return !bare; }
    bool supportsTouchAdjust() override { return !bare; }
    bool hasZeroConf() override { return !bare; }
    bool hasMotionSensor() override { return !bare; }
    bool hasLightSensor() override { return !bare; }
    bool setZeroConf(bool enable) override
    {
        if (zeroConfRefuses)
            return false;
        zeroConfOn = enable;
        return true;
    }
    bool zeroConfEnabled() override { return zeroConfOn; }
    bool bare = false;
    bool zeroConfOn = false;
    bool zeroConfRefuses = false;
};

class RecordingKeeper : public TelnetKeeper {
public:
    using TelnetKeeper::TelnetKeeper;
    int remoteDebug(int) override { return 0; }
    TelnetSession* createSession(int socket, int index, uint32_t peer, TelnetSvrBase* server) override
    {
        if (!recording)
            return new TelnetSession(socket, index, peer, server, services());
        return new RecordingSession(socket, index, peer, server, services());
    }
    bool recording = true;
};

enum Setting : unsigned {
    Plain = 0,
    Superuser = 1, // "superuser" first
    SuperuserTwo = 2, // "superuser 2" first
    Audited = 4, // a non-zero security profile
    Bare = 8, // no optional parts
    Ends = 16, // the session ends after the reply
    Unechoed = 32, // no echo and no prompt after the reply: "mem" shows what follows
    Wireless = 64, // with the wireless tools
};

struct WordCase {
    const char* name;
    unsigned setting;
    std::string line;
    std::string reply; // what follows the echoed line and "\r\n", before ">"
};

class CommandTable : public ::testing::Test {
protected:
    void SetUp() override { port = freeLoopbackTcpPort(); }
    void start(unsigned setting, bool recording = true)
    {
        host.passcode = "1234";
        host.profiles = !(setting & Bare);
        host.bare = setting & Bare;
        if (setting & Wireless)
            host.wireless = true;
        host.security = setting & Audited ? 1 : 0;
        keeper = std::make_unique<RecordingKeeper>(&host, appServices());
        keeper->recording = recording;
        keeper->setPort(port);
        keeper->getServer()->start();
        ASSERT_TRUE(keeper->getServer()->isRunning());
        client = std::make_unique<TelnetClient>(port);
        ASSERT_TRUE(client->waitFor("password: "));
        client->send("1234\r");
        ASSERT_TRUE(client->waitFor(">"));
        client->take();
        const char* superuser = setting & SuperuserTwo ? "superuser 2" : setting & Superuser ? "superuser" : nullptr;
        if (superuser) {
            client->send(std::string(superuser) + "\r");
            ASSERT_TRUE(client->waitFor("\r\n>"));
            client->take();
        }
    }

    TempSysRoot sysroot;
    TestTimers timers;
    CapableHost host { timers.manager() };
    int port = 0;
    std::unique_ptr<RecordingKeeper> keeper;
    std::unique_ptr<TelnetClient> client;
};

class CommandWords : public CommandTable, public ::testing::WithParamInterface<WordCase> { };

TEST_P(CommandWords, Reach)
{
    TestDeadline deadline(30);
    const WordCase& row = GetParam();
    start(row.setting);
    std::string expected = row.line + "\r\n" + row.reply;
    client->send(row.line + "\r");
    if (row.setting & Ends) {
        EXPECT_TRUE(client->waitClosed());
        EXPECT_EQ(client->take(), expected);
        return;
    }
    if (row.setting & Unechoed) {
        client->send("mem\r");
        expected += "The largest free block of memory is 4096 bytes.\r\n";
        EXPECT_TRUE(client->waitFor(expected));
        EXPECT_EQ(client->take(), expected);
        return;
    }
    expected += ">";
    EXPECT_TRUE(client->waitFor(expected));
    EXPECT_EQ(client->take(), expected);
}

std::string unknown(const std::string& line)
{
    return "Unknown Command '" + line + "'\r\n";
}

const std::string c_unsupported = "This command is not supported.\r\n";
const std::string c_dnsDeprecated
    = "This command has been DEPRECATED.  Please use the \"get dns\" command instead.\r\n";
const std::string c_exitDeprecated = "This command has been DEPRECATED.  Please use the \"exit\" command instead.\r\n";
const std::string c_banner = "\r\nWelcome to TestPanel v1.2.3 (c) test\r\n";

// In the order of the chain: each word, its forms, and its near misses.
INSTANTIATE_TEST_SUITE_P(Session, CommandWords,
    ::testing::Values(WordCase { "QuestionMark", Plain, "?", "[help]" }, WordCase { "Help", Plain, "HELP", "[help]" },
        WordCase { "HelpIsExact", Plain, "help me", unknown("help me") },
        WordCase { "SetIp", Plain, "set ip", "[setIp|]" },
        WordCase { "SetIpArgument", Plain, "set ip eth0", "[setIp| eth0]" },
        WordCase { "SetIpShortUnknown", Plain, "set i", unknown("set i") },
        WordCase { "GetIp", Plain, "get ip", "[getIp|]" }, WordCase { "GetIpPrefix", Plain, "get ipx", "[getIp|x]" },
        WordCase { "GetConfig", Plain, "get config 1", "[getIp| 1][getDns| 1]" },
        WordCase { "GetConfigShortUnknown", Plain, "get confi", unknown("get confi") },
        WordCase { "DnsList", Plain, "dns list", c_dnsDeprecated },
        WordCase { "ShowDnsPrefix", Plain, "show dnsx", c_dnsDeprecated },
        WordCase { "GetDns", Plain, "get dns", "[getDns|]" },
        WordCase { "GetDnsShortUnknown", Plain, "get dn", unknown("get dn") },
        WordCase { "SetDns", Plain, "set dns 1", "[setDns| 1]" },
        WordCase { "MsgOnKeepsTheTypedCase", Plain, "MSG ON Telnet", "[msgOn| Telnet]" },
        WordCase { "MsgOff", Plain, "msg off", "[msgOff]" },
        WordCase { "MsgOffIsExact", Plain, "msg off now", unknown("msg off now") },
        WordCase { "LampHours", Plain, "get lamp hours", "[lampHours]" },
        WordCase { "SetTelnetPort", Plain, "set telnet port 24", "[notSupported]" },
        WordCase { "EchoOn", Plain, "echo on", "" },
        WordCase { "EchoOnIsExact", Plain, "echo on now", unknown("echo on now") },
        WordCase { "EchoOff", Unechoed, "echo off", "" },
        WordCase { "Reboot", Plain, "reboot now", "\r\nRebooting....\r\n" },
        WordCase { "RebootShortUnknown", Plain, "reboo", unknown("reboo") },
        WordCase { "Restart", Ends, "restart now", "\r\nRestarting....\r\n" },
        WordCase { "ReleaseDhcp", Plain, "release dhcp", "" },
        WordCase { "ReleaseDhcpIsExact", Plain, "release dhcp now", unknown("release dhcp now") },
        WordCase { "Clock", Plain, "##clock## 12:00", "" },
        WordCase { "ClockNeedsItsBlank", Plain, "##clock##", unknown("##clock##") },
        WordCase { "Mem", Plain, "mem", "The largest free block of memory is 4096 bytes.\r\n" },
        WordCase { "MemIsExact", Plain, "mem 1", unknown("mem 1") },
        WordCase { "DiskFree", Plain, "disk free", "The disk has 8192 bytes of free space.\r\n" },
        WordCase { "PingWithoutBlankUnknown", Plain, "ping", unknown("ping") },
        WordCase { "Setup", Plain, "setup", "" }, WordCase { "SetupIsExact", Plain, "setup now", unknown("setup now") },
        WordCase { "CachePurge", Plain, "cache purge 3", "[cachePurge| 3]" },
        WordCase { "GetCacheEnable", Plain, "get cache enable", "[showCacheEnable]" },
        WordCase { "GetCacheEnablePrefix", Plain, "get cache enabled", "[showCacheEnable]" },
        WordCase { "GetCacheExpire", Plain, "get cache expire", "[showCacheExpire]" },
        WordCase { "ToggleCacheEnable", Plain, "toggle cache enable", "[toggleCacheEnable]" },
        WordCase { "SetCacheExpire", Plain, "set cache expire", "[setCacheExpire]" },
        WordCase { "GetCacheSize", Plain, "get cache size", "[showCacheSize]" },
        WordCase { "SetCacheSize", Plain, "set cache size", "[setCacheSize]" },
        WordCase { "GetCache", Plain, "get cache", "[showCacheEnable][showCacheSize][showCacheExpire]" },
        WordCase { "GetCacheOther", Plain, "get cache x", "[showCacheEnable][showCacheSize][showCacheExpire]" },
        WordCase { "SuperuserThenHello", Plain, "superuser", "" },
        WordCase { "ShowAuditLog", Audited, "show audit log", "[showAuditLog]" },
        WordCase { "ShowAuditLogWithoutProfileUnknown", Plain, "show audit log", unknown("show audit log") },
        WordCase { "ClearAuditLog", Audited, "clear audit log", "[clearAuditLog]" },
        WordCase { "ClearAuditLogWithoutProfileUnknown", Plain, "clear audit log", unknown("clear audit log") },
        WordCase { "ShowLog", Plain, "show log 5", "[showLog| 5]" },
        WordCase { "ShowLogShortUnknown", Plain, "show lo", unknown("show lo") },
        WordCase { "ShowConnectionLog", Plain, "show connection log 2", "[showConnectionLog| 2]" },
        WordCase { "ShowConnectionStats", Plain, "show connection stats", "[showConnectionStats]" },
        WordCase { "SetZigbee", Plain, "set zigbee 1", "[setZigbee| 1]" },
        WordCase { "SetZigbeeWithoutSupportUnknown", Bare, "set zigbee 1", unknown("set zigbee 1") },
        WordCase { "Logout", Plain, "logout", c_exitDeprecated },
        WordCase { "LogOut", Plain, "log out", c_exitDeprecated }, WordCase { "Exit", Ends, "exit", "" },
        WordCase { "ExitIsExact", Plain, "exit now", unknown("exit now") },
        WordCase { "Version", Plain, "version", c_banner },
        WordCase { "VersionByItsFirstThreeLetters", Plain, "verbose", c_banner },
        WordCase { "VersionShortUnknown", Plain, "ve", unknown("ve") },
        WordCase { "WirelessDebugWithoutWireless", Plain, "wireless debug", c_unsupported },
        WordCase { "WirelessVersionWithoutWireless", Plain, "wireless version", c_unsupported },
        WordCase { "WirelessScanWithoutWireless", Plain, "wireless scan", c_unsupported },
        WordCase { "WirelessIsExact", Plain, "wireless scan now", unknown("wireless scan now") },
        WordCase { "WlanRestartsWithoutWireless", Plain, "wlan restarts", c_unsupported },
        WordCase { "WlanRestartsWithoutSetupPages", Wireless, "wlan restarts", "\r\nwlan restarts: 0\r\n" },
        WordCase { "MotionBeepOn", Plain, "set motion beep on", "" },
        WordCase { "MotionBeepOff", Plain, "set motion beep off", "" },
        WordCase { "MotionBeepWithoutSensor", Bare, "set motion beep on", c_unsupported },
        WordCase { "MotionBeepIsExact", Plain, "set motion beep", unknown("set motion beep") },
        WordCase { "ShowSensors", Plain, "show sensors", "[showSensors|]" },
        WordCase { "ShowSensorsInterval", Plain, "show sensors 5", "[showSensors| 5]" },
        WordCase { "ShowSensorsByItsFirstElevenLetters", Plain, "show sensor", "[showSensors|]" },
        WordCase { "ShowSensorsArgumentAfterTheTwelfth", Plain, "show sensorx 5", "[showSensors| 5]" },
        WordCase { "ShowSensorsShortUnknown", Plain, "show senso", unknown("show senso") },
        WordCase { "ShowSensorsWithoutSensors", Bare, "show sensors", c_unsupported },
        WordCase { "LightCal", Plain, "light cal 0", "[lightCal| 0]" },
        WordCase { "LightCalWithoutSensor", Bare, "light cal 0", c_unsupported },
        WordCase { "ZeroconfEnable", Plain, "zeroconf enable", "ZeroConfig has been ***ENABLED***.\r\n" },
        WordCase { "ZeroconfDisable", Plain, "zeroconf disable", "ZeroConfig has been ***DISABLED***.\r\n" },
        WordCase { "ZeroconfStatus", Plain, "zeroconf status", "ZeroConfig is ***DISABLED***.\r\n" },
        WordCase { "ZeroconfOtherIsStatus", Plain, "zeroconf foo", "ZeroConfig is ***DISABLED***.\r\n" },
        WordCase { "ZeroconfWithoutServiceUnknown", Bare, "zeroconf status", unknown("zeroconf status") },
        WordCase { "Watchdog", Plain, "watchdog", "[watchdog]" },
        WordCase { "WatchdogIsExact", Plain, "watchdog enable", unknown("watchdog enable") },
        WordCase { "GetSn", Plain, "get sn", "Serial Number: SN123\r\n" },
        WordCase { "GetSnPrefix", Plain, "get snx", "Serial Number: SN123\r\n" },
        WordCase { "SetBt", Plain, "set bt 1234", "[setBtPin|1234]" },
        WordCase { "SetBtAlone", Plain, "set bt", "[setBtPin|]" },
        WordCase { "SetBtArgumentAfterTheSeventh", Plain, "set bt12", "[setBtPin|2]" },
        WordCase { "Position", Plain, "position 1", "[position| 1]" },
        WordCase { "HelloNeedsSuperuser", Plain, "hello", unknown("hello") },
        WordCase { "Hello", Superuser, "hello", "How are you doing?\r\n" },
        WordCase { "HelloIsExact", Superuser, "hello there", unknown("hello there") },
        WordCase { "CleanDisk", Superuser, "clean disk", "[maintenance|clean disk|]" },
        WordCase { "CleanDiskIsExact", Superuser, "clean disk now", unknown("clean disk now") },
        WordCase { "StreamInfo", Superuser, "stream info 2", "[maintenance|stream info| 2]" },
        WordCase { "ChipDumpNeedsSuperuser", Plain, "chip dump 1 2 3", unknown("chip dump 1 2 3") },
        WordCase { "ChipDump", Superuser, "chip dump 1 2 3", "[maintenance|chip dump| 1 2 3]" },
        WordCase { "ChipWrite", Superuser, "chip write 1 2 3 4", "[maintenance|chip write| 1 2 3 4]" },
        WordCase { "CardReset", Superuser, "card reset", "[maintenance|card reset|]" },
        WordCase { "FpgaReset", Superuser, "fpga reset", "[maintenance|fpga reset|]" },
        WordCase { "List", Superuser, "list /opt", "[maintenance|list| /opt]" },
        WordCase { "ListPrefix", Superuser, "listing", "[maintenance|list|ing]" },
        WordCase { "ShowMem", Superuser, "show mem", "[maintenance|show mem|]" },
        WordCase { "Pwd", Superuser, "pwd", "[maintenance|pwd|]" },
        WordCase { "PwdIsExact", Superuser, "pwd x", unknown("pwd x") },
        WordCase { "GetTouchConfig", Superuser, "gettouchconfig", "[maintenance|gettouchconfig|]" },
        WordCase { "TouchAdjust", Superuser, "touchadjust 1 2", "[maintenance|touchadjust| 1 2]" },
        WordCase { "CacheDump", Superuser, "cache dump 6", "[cacheDump| 6]" },
        WordCase { "RemoteDebug", SuperuserTwo, "remote debug 2 2323", "[remoteDebug|2323]" },
        WordCase { "RemoteDebugAtLevelOneUnknown", Superuser, "remote debug 1 2323", unknown("remote debug 1 2323") },
        WordCase { "RemoteDebugWithProfileUnknown", SuperuserTwo | Audited, "remote debug 2 2323",
            unknown("remote debug 2 2323") },
        WordCase {
            "AddProfileKeepsTheTypedCase", Superuser, "add profile Night", "[profileCommand|add profile| Night]" },
        WordCase { "DeleteProfile", Superuser, "delete profile Day", "[profileCommand|delete profile| Day]" },
        WordCase { "ShowActiveProfile", Superuser, "show active profile", "[profileCommand|show active profile|]" },
        WordCase {
            "SetActiveProfile", Superuser, "set active profile Day", "[profileCommand|set active profile| Day]" },
        WordCase { "ShowProfile", Superuser, "show profile", "[profileCommand|show profile|]" },
        WordCase { "ProfileWithoutSupport", Superuser | Bare, "show profile", c_unsupported },
        WordCase { "ProfileNeedsSuperuser", Plain, "show profile", unknown("show profile") },
        WordCase { "Radio", Superuser, "radio 3", "[radio| 3]" },
        WordCase { "RadioNeedsSuperuser", Plain, "radio", unknown("radio") },
        WordCase { "UnknownLowerCased", Superuser, "Frobnicate", unknown("frobnicate") }),
    [](const auto& info) { return info.param.name; });

// The zero-configuration switch answers only when the service did it, and
// the state follows.
TEST_F(CommandTable, ZeroconfSwitchesAndTellsItsState)
{
    TestDeadline deadline(30);
    start(Plain, false);
    const struct {
        const char* line;
        bool refuses;
        std::string reply;
    } rows[] = {
        { "zeroconf enable", false, "ZeroConfig has been ***ENABLED***.\r\n" },
        { "zeroconf status", false, "ZeroConfig is ***ENABLED***.\r\n" },
        { "zeroconf disable", true, "" },
        { "zeroconf", false, "ZeroConfig is ***ENABLED***.\r\n" },
        { "zeroconf disable", false, "ZeroConfig has been ***DISABLED***.\r\n" },
        { "zeroconf status", false, "ZeroConfig is ***DISABLED***.\r\n" },
    };
    for (const auto& row : rows) {
        host.zeroConfRefuses = row.refuses;
        const std::string expected = std::string(row.line) + "\r\n" + row.reply + ">";
        client->send(std::string(row.line) + "\r");
        EXPECT_TRUE(client->waitFor(expected)) << row.line;
        EXPECT_EQ(client->take(), expected);
    }
}

// Setup pages that record the beep switch and count the Wi-Fi restarts.
class BeepSetup : public SetupInterface {
public:
    void showSetupPage() override { }
    void setupApiSetMotionBeep(bool on) override { beeps.push_back(on); }
    int setupApiGetWifiRestartCount() override { return 7; }
    std::vector<bool> beeps;
};

// The beep on motion and the Wi-Fi restart count go through the setup pages.
TEST_F(CommandTable, MotionBeepAndWlanRestartsReachTheSetupPages)
{
    TestDeadline deadline(30);
    CategoryLogLines lines("input");
    auto* setup = new BeepSetup; // the application owns it
    App::getInstance()->setSetup(setup);
    start(Wireless, false);
    for (const char* line : { "set motion beep on", "set motion beep off" }) {
        client->send(std::string(line) + "\r");
        EXPECT_TRUE(client->waitFor(std::string(line) + "\r\n>"));
        client->take();
    }
    client->send("wlan restarts\r");
    const std::string expected = "wlan restarts\r\n\r\nwlan restarts: 7\r\n>";
    EXPECT_TRUE(client->waitFor(expected));
    EXPECT_EQ(client->take(), expected);
    keeper.reset();
    EXPECT_EQ(setup->beeps, (std::vector<bool> { true, false }));
    EXPECT_TRUE(lines.contains("wlan restarts command found"));
    App::getInstance()->setSetup(nullptr);
}

// Every group of the help shows: a superuser on a panel with every part.
TEST_F(CommandTable, HelpOfEveryPart)
{
    TestDeadline deadline(30);
    host.wireless = true;
    start(Superuser | Audited, false);
    client->send("help\r");
    const std::string expected = "help\r\n" + dataFile("help-every-part.txt") + ">";
    EXPECT_TRUE(client->waitFor(expected));
    EXPECT_EQ(client->take(), expected);
}

} // namespace

namespace {

struct MatchCase {
    const char* name;
    const char* word;
    TelnetMatch match;
    const char* abbreviation;
    const char* line;
    bool matches;
    const char* argument;
};

class WordMatch : public ::testing::TestWithParam<MatchCase> { };

TEST_P(WordMatch, TakesTheLine)
{
    const MatchCase& row = GetParam();
    size_t at = 0;
    EXPECT_EQ(telnetWordMatches(row.word, row.match, row.abbreviation, row.line, at), row.matches);
    if (row.matches) {
        EXPECT_STREQ(row.line + at, row.argument);
    }
}

constexpr TelnetMatch c_exact = TelnetMatch::Exact;
constexpr TelnetMatch c_prefix = TelnetMatch::Prefix;

INSTANTIATE_TEST_SUITE_P(Table, WordMatch,
    ::testing::Values(MatchCase { "ExactWhole", "mem", c_exact, nullptr, "mem", true, "" },
        MatchCase { "ExactLonger", "mem", c_exact, nullptr, "mem 1", false, "" },
        MatchCase { "ExactShorter", "mem", c_exact, nullptr, "me", false, "" },
        MatchCase { "PrefixWhole", "get ip", c_prefix, nullptr, "get ip", true, "" },
        MatchCase { "PrefixArgumentAfterTheWord", "get ip", c_prefix, nullptr, "get ip eth0", true, " eth0" },
        MatchCase { "PrefixShorter", "get ip", c_prefix, nullptr, "get i", false, "" },
        MatchCase { "AbbreviationAlone", "version", c_prefix, "ver", "ver", true, "" },
        MatchCase { "AbbreviationThenOther", "version", c_prefix, "ver", "verbose", true, "" },
        MatchCase { "AbbreviationArgumentAfterTheWord", "version", c_prefix, "ver", "versions", true, "s" },
        MatchCase { "AbbreviationShorter", "version", c_prefix, "ver", "ve", false, "" }),
    [](const auto& info) { return info.param.name; });

// Whether a session of a level may run a row.
TEST(CommandAccess, ByTheSuperuserLevel)
{
    EXPECT_TRUE(telnetAccessAllowed(TelnetAccess::Anyone, 0));
    EXPECT_FALSE(telnetAccessAllowed(TelnetAccess::Superuser, 0));
    EXPECT_TRUE(telnetAccessAllowed(TelnetAccess::Superuser, 1));
    EXPECT_TRUE(telnetAccessAllowed(TelnetAccess::Superuser, -3));
    EXPECT_FALSE(telnetAccessAllowed(TelnetAccess::Service, c_telnetServiceLevel));
    EXPECT_TRUE(telnetAccessAllowed(TelnetAccess::Service, c_telnetServiceLevel + 1));
}

} // namespace

namespace {

TEST(CommandTableOrder, NoRowIsHiddenByAnEarlierOne)
{
    EXPECT_EQ(hiddenCommandWords(TelnetSession::commands()), std::vector<std::string>());
    EXPECT_EQ(hiddenCommandWords(HalvernDeviceTelnetSession::commands()), std::vector<std::string>());
}

TEST(CommandTableOrder, AbbreviationsAreStartsOfTheirWords)
{
    EXPECT_EQ(badAbbreviations(TelnetSession::commands()), std::vector<std::string>());
    EXPECT_EQ(badAbbreviations(HalvernDeviceTelnetSession::commands()), std::vector<std::string>());
}

// Of the base words, the controller-device session answers only its own
// configuration report.
TEST(CommandTableOrder, TheDeviceSessionTakesOnlyGetConfig)
{
    EXPECT_EQ(overriddenCommandWords(HalvernDeviceTelnetSession::commands(), TelnetSession::commands()),
        std::vector<std::string> { "get config" });
}

} // namespace
