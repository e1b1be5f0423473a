#include "TelnetFixture.h"

#include "core/App.h"
#include "kv/kvSysRoot.h"
#include "settings/LocalInfo.h"
#include "settings/ProfileManager.h"
#include "support/CategoryLogLines.h"
#include "support/TestDeadline.h"
#include "telnet/TelnetLink.h"
#include "xml/XmlDataPaths.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::string c_unsupported = "This command is not supported.\r\n";
const std::string c_dnsDeprecated
    = "This command has been DEPRECATED.  Please use the \"get dns\" command instead.\r\n";
const std::string c_noInterface = "\r\n    Invalid Interface Number\r\n";
const std::string c_noDns = "\r\nError getting DNS settings.\r\n\r\n";
const std::string c_noTouch = "Not supported on this touch controller\r\n";
const std::string c_exitDeprecated = "This command has been DEPRECATED.  Please use the \"exit\" command instead.\r\n";

struct ChainCase {
    const char* name;
    bool superuser;
    std::string line;
    std::string reply; // what follows the echoed line and "\r\n", before ">"
};

// Sessions on a console with a passcode (so superuser commands exist),
// unlocked at login; superuser rows first enter "superuser".
class CommandChain : public TelnetFixture, public ::testing::WithParamInterface<ChainCase> { };

TEST_P(CommandChain, Replies)
{
    TestDeadline deadline(30);
    host.passcode = "1234";
    startServer();
    TelnetClient client(port);
    ASSERT_TRUE(client.waitFor("password: "));
    client.send("1234\r");
    ASSERT_TRUE(client.waitFor(">"));
    client.take();
    if (GetParam().superuser)
        command(client, "superuser");
    const std::string expected = GetParam().line + "\r\n" + GetParam().reply + ">";
    client.send(GetParam().line + "\r");
    EXPECT_TRUE(client.waitFor(expected));
    EXPECT_EQ(client.take(), expected);
}

// Rows follow the order of the chain; commands whose work belongs to the
// panel's own sessions answer as not supported here.
INSTANTIATE_TEST_SUITE_P(Session, CommandChain,
    ::testing::Values(ChainCase { "QuestionMark", false, "?", dataFile("help-plain.txt") },
        ChainCase { "HelpUpperCase", false, "HELP", dataFile("help-plain.txt") },
        ChainCase { "HelpSuperuser", true, "help", dataFile("help-superuser.txt") },
        ChainCase { "SetIpWithoutInterfaces", false, "set ip", c_noInterface },
        ChainCase { "GetIpWithoutInterfaces", false, "get ip", c_noInterface },
        ChainCase { "GetConfig", false, "get config", c_noInterface + c_noDns },
        ChainCase { "DnsList", false, "dns list", c_dnsDeprecated },
        ChainCase { "ShowDns", false, "show dns", c_dnsDeprecated },
        ChainCase { "GetDnsWithoutResolverFile", false, "get dns", c_noDns },
        ChainCase { "MsgOff", false, "msg off", "Extended diagnostic information messages turned off.\r\n" },
        ChainCase { "SetTelnetPort", false, "set telnet port 24", "\r\nNot supported" },
        ChainCase { "EchoOn", false, "echo on", "" }, ChainCase { "ReleaseDhcp", false, "release dhcp", "" },
        ChainCase { "Mem", false, "mem", "The largest free block of memory is 4096 bytes.\r\n" },
        ChainCase { "DiskFree", false, "disk free", "The disk has 8192 bytes of free space.\r\n" },
        ChainCase { "PingWithoutSpaceUnknown", false, "ping", "Unknown Command 'ping'\r\n" },
        ChainCase { "PingOptionRefused", false, "ping -f 10.0.0.1", "" }, ChainCase { "Setup", false, "setup", "" },
        ChainCase { "CachePurge", false, "cache purge 3", "    Cache purged (mask=0x00000003)\r\n\r\n" },
        ChainCase { "Superuser", false, "superuser 2", "" }, ChainCase { "Clock", false, "##clock## 12:00", "" },
        ChainCase { "AuditLogWithoutProfileUnknown", false, "show audit log", "Unknown Command 'show audit log'\r\n" },
        ChainCase { "ZigbeeWithoutSupportUnknown", false, "set zigbee 1", "Unknown Command 'set zigbee 1'\r\n" },
        ChainCase { "Logout", false, "logout", c_exitDeprecated },
        ChainCase { "LogOut", false, "log out", c_exitDeprecated },
        ChainCase { "VerbosePrefixIsVersion", false, "verbose", "\r\nWelcome to TestPanel v1.2.3 (c) test\r\n" },
        ChainCase { "WirelessWithoutSupport", false, "wireless debug", c_unsupported },
        ChainCase { "WlanRestarts", false, "wlan restarts", c_unsupported },
        ChainCase { "MotionBeep", false, "set motion beep on", "" },
        ChainCase { "LightCalWithoutSetupPages", false, "light cal 0", "\r\nLight Sensor Calibration Level: 0\r\n" },
        ChainCase {
            "ZeroconfWithoutServiceUnknown", false, "zeroconf status", "Unknown Command 'zeroconf status'\r\n" },
        ChainCase { "GetSn", false, "get sn", "Serial Number: SN123\r\n" },
        ChainCase { "SetBtDoesNotRepeatThePin", false, "set bt 1234", "\r\nBluetooth PIN set.\r\n" },
        ChainCase { "PositionWithoutSensor", false, "position",
            "\r\n        Device does not support Raised/Lowered position\r\n" },
        ChainCase { "HelloNeedsSuperuser", false, "hello", "Unknown Command 'hello'\r\n" },
        ChainCase { "ChipDumpNeedsSuperuser", false, "chip dump 1 2 3", "Unknown Command 'chip dump 1 2 3'\r\n" },
        ChainCase { "RadioNeedsSuperuser", false, "radio", "Unknown Command 'radio'\r\n" },
        ChainCase { "CleanDisk", true, "clean disk", "" },
        ChainCase { "StreamInfoWithoutMediaManager", true, "stream info 2", "\r\n" },
        ChainCase { "ChipDumpWithoutCards", true, "chip dump 1 2 3", "" },
        ChainCase { "ChipWriteWithoutCards", true, "chip write 1 2 3 4", "" },
        ChainCase { "CardResetWithoutCards", true, "card reset", "" },
        ChainCase { "FpgaResetWithoutCards", true, "fpga reset", "" },
        ChainCase { "ListAloneListsNothing", true, "list", "" },
        ChainCase { "ListOptionsWithoutPath", true, "list -sd", "" },
        ChainCase { "ShowMemGoesToTheLog", true, "show mem", "" },
        ChainCase { "Hello", true, "hello", "How are you doing?\r\n" },
        ChainCase { "GetTouchConfigWithoutController", true, "gettouchconfig", c_noTouch },
        ChainCase { "TouchAdjustWithoutController", true, "touchadjust 1 2", c_noTouch },
        ChainCase {
            "RemoteDebugLevelOneUnknown", true, "remote debug 1 2323", "Unknown Command 'remote debug 1 2323'\r\n" },
        ChainCase {
            "RemoteDebugOtherLevelUnknown", true, "remote debug 2 2323", "Unknown Command 'remote debug 2 2323'\r\n" },
        ChainCase { "ProfileWithoutSupport", true, "add profile Night", c_unsupported },
        ChainCase { "ShowProfileWithoutSupport", true, "show profile", c_unsupported },
        ChainCase { "RadioWithoutWireless", true, "radio",
            "\r\nWireless support unavailable.\r\nThis command is not supported.\r\n\r\n" },
        ChainCase { "UnknownStaysUnknown", true, "frobnicate", "Unknown Command 'frobnicate'\r\n" }),
    [](const auto& info) { return info.param.name; });

// The link the console tells of new mesh settings.
class CountingLink : public TelnetLink {
public:
    void meshSettingsChanged() override { ++changes; }
    std::atomic<int> changes { 0 };
};

class ZigbeeCommand : public TelnetFixture {
protected:
    void SetUp() override
    {
        TelnetFixture::SetUp();
        TelnetLink::set(&link);
    }
    void TearDown() override { TelnetLink::set(nullptr); }

    CountingLink link;
};

// "show mem" writes the caches' statistics to the log, the font engine's
// glyph cache after the image caches, while the logger's debug flags ask.
TEST_F(TelnetFixture, ShowMemReportsTheGlyphCacheAfterTheImageCaches)
{
    TestDeadline deadline(30);
    CategoryLogLines cache("cache");
    Logger::Instance()->setDebugFlags(1);
    host.passcode = "1234";
    startServer();
    TelnetClient client(port);
    ASSERT_TRUE(client.waitFor("password: "));
    client.send("1234\r");
    ASSERT_TRUE(client.waitFor(">"));
    client.take();
    command(client, "superuser");
    command(client, "show mem");
    Logger::Instance()->setDebugFlags(0);
    const std::string text = cache.text();
    const std::size_t border = text.find("Cache Border");
    const std::size_t glyphs = text.find("Cache Font Glyph (128kB)");
    EXPECT_NE(border, std::string::npos) << text;
    EXPECT_NE(glyphs, std::string::npos) << text;
    EXPECT_LT(border, glyphs) << text;
}

TEST_F(ZigbeeCommand, StoresTheMeshSettingsAndTellsTheLink)
{
    TestDeadline deadline(30);
    host.zigbee = true;
    startServer();
    auto client = connectClient();
    EXPECT_NE(command(*client, "set zigbee MESHNET3 00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF")
                  .find("Setting the Mesh to meshnet3 with an AES Key"),
        std::string::npos);
    // The console takes its lines in lower case.
    LocalInfo* settings = LocalInfo::getInstance();
    EXPECT_EQ(std::string(settings->get(&LocalRecord::meshExtPanId).c_str()), "meshnet3");
    EXPECT_EQ(settings->get(&LocalRecord::meshUseAESKey), 1);
    EXPECT_EQ(link.changes.load(), 1);
    // Too few words change nothing.
    EXPECT_NE(command(*client, "set zigbee").find("Not enough parameters"), std::string::npos);
    EXPECT_EQ(link.changes.load(), 1);
}

// The running program keeps the settings and pages it loaded; were the links
// moved now, its next save would land in the other profile's settings file.
TEST_F(TelnetFixture, SetActiveProfileWaitsForTheNextStart)
{
    TestDeadline deadline(30);
    host.passcode = "1234";
    host.profiles = true;
    std::filesystem::create_directories(kvSysPath(XmlDataPaths::getInstance()->getDataDirectory().c_str()).c_str());
    ProfileManager manager(XmlDataPaths::getInstance());
    App::getInstance()->setProfileManager(&manager);
    startServer();
    auto client = connectClient();
    command(*client, "1234");
    command(*client, "superuser");
    EXPECT_NE(command(*client, "set active profile Day").find("Unit must be restarted"), std::string::npos);
    EXPECT_EQ(std::string(manager.getActiveProfileName().c_str()), "Day");
    struct stat st;
    GfString local = XmlDataPaths::getInstance()->getLocalFile();
    EXPECT_NE(::lstat(kvSysPath(local.c_str()).c_str(), &st), 0) << "local.leq was linked at once";
    App::getInstance()->setProfileManager(nullptr);
}

// "clean disk" empties the user directory and removes the controller's
// program file, and nothing else.
TEST_F(TelnetFixture, CleanDiskRemovesTheUserFilesAndTheProgramFile)
{
    TestDeadline deadline(30);
    host.passcode = "1234";
    sysroot.write("/opt/qel/user/notes.txt", "user\n");
    sysroot.write("/opt/qel/user/song.wav", "user\n");
    sysroot.write("/opt/qel/PROG.TKN", "program\n");
    sysroot.write("/opt/qel/local.leq", "kept\n");
    startServer();
    auto client = connectClient();
    command(*client, "1234");
    command(*client, "superuser");
    command(*client, "clean disk");
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/notes.txt"));
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/song.wav"));
    EXPECT_FALSE(sysroot.exists("/opt/qel/PROG.TKN"));
    EXPECT_TRUE(sysroot.exists("/opt/qel/user"));
    EXPECT_EQ(sysroot.read("/opt/qel/local.leq"), "kept\n");
}

TEST(CommandHelp, MsgOnShowsOn)
{
    TestDeadline deadline(30);
    TempSysRoot sysroot;
    TelnetTestHost host;
    int port = freeLoopbackTcpPort();
    TestKeeper keeper(&host, appServices());
    keeper.setPort(port);
    keeper.getServer()->start();
    TelnetClient client(port);
    ASSERT_TRUE(client.waitFor(">"));
    client.send("msg on\r");
    ASSERT_TRUE(client.waitFor(">"));
    client.take();
    client.send("help\r");
    ASSERT_TRUE(client.waitFor("session.\r\n"));
    EXPECT_NE(client.take().find("(Extended diag messages are ON)\r\n"), std::string::npos);
}

} // namespace
