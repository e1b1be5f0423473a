#include "TelnetFixture.h"

#include "base/Logger.h"
#include "support/TestDeadline.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

using KeeperTest = TelnetFixture;

TEST_F(KeeperTest, UpdateConfigLineReplacesEveryKeyLine)
{
    sysroot.write("/etc/inetd.conf", "ftp a\n\n#telnet old\nssh x\ntelnet again\n");
    EXPECT_EQ(TelnetKeeper::updateConfigLine("/etc/inetd.conf", "telnet", "telnet new"), 1);
    EXPECT_EQ(sysroot.read("/etc/inetd.conf"), "ftp a\ntelnet new\nssh x\ntelnet new\n");
}

// A key line that already reads as wanted goes when another is replaced, so
// switching a service back does not leave it listed twice.
TEST_F(KeeperTest, UpdateConfigLineDropsTheLineItReplacesAnother)
{
    sysroot.write("/etc/inetd.conf", "telnet new\nftp a\n#telnet old\n");
    EXPECT_EQ(TelnetKeeper::updateConfigLine("/etc/inetd.conf", "telnet", "telnet new"), 1);
    EXPECT_EQ(sysroot.read("/etc/inetd.conf"), "ftp a\ntelnet new\n");
}

TEST_F(KeeperTest, UpdateConfigLineLeavesAFileHoldingTheLine)
{
    sysroot.write("/etc/services", "telnet 23/tcp\n");
    struct stat before { };
    ::stat(sysroot.path("/etc/services").c_str(), &before);
    EXPECT_EQ(TelnetKeeper::updateConfigLine("/etc/services", "telnet", "telnet 23/tcp"), 1);
    struct stat after { };
    ::stat(sysroot.path("/etc/services").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(KeeperTest, UpdateConfigLineAppendsAndCreates)
{
    EXPECT_EQ(TelnetKeeper::updateConfigLine("/etc/inetd.conf", "ftp", "ftp line"), 1);
    EXPECT_EQ(sysroot.read("/etc/inetd.conf"), "ftp line\n");
    EXPECT_EQ(TelnetKeeper::updateConfigLine("/etc/inetd.conf", "ssh", "ssh line"), 1);
    EXPECT_EQ(sysroot.read("/etc/inetd.conf"), "ftp line\nssh line\n");
    EXPECT_EQ(TelnetKeeper::updateConfigLine(nullptr, "ssh", "ssh line"), 0);
}

TEST_F(KeeperTest, UpdateConfigLineKeepsLongLines)
{
    std::string longLine(300, 'z');
    sysroot.write("/etc/inetd.conf", longLine + "\nftp a\n");
    EXPECT_EQ(TelnetKeeper::updateConfigLine("/etc/inetd.conf", "ftp", "ftp b"), 1);
    EXPECT_EQ(sysroot.read("/etc/inetd.conf"), longLine + "\nftp b\n");
}

struct RemoteConfigCase {
    const char* name;
    const char* file; // null: no file
    int security;
    const char* ports;
};

class RemoteConfig : public TelnetFixture, public ::testing::WithParamInterface<RemoteConfigCase> { };

TEST_P(RemoteConfig, InitOpensOrClosesRemoteDebug)
{
    TestDeadline deadline(30);
    if (GetParam().file)
        sysroot.write("/opt/tools/remote_config", GetParam().file);
    host.security = GetParam().security;
    TestKeeper keeper(&host, appServices());
    keeper.setPort(port);
    keeper.init();
    EXPECT_EQ(keeper.debugPorts, GetParam().ports);
}

INSTANTIATE_TEST_SUITE_P(Keeper, RemoteConfig,
    ::testing::Values(RemoteConfigCase { "NoFile", nullptr, 0, "0;" },
        RemoteConfigCase { "Decimal", "2323\n", 0, "2323;" }, RemoteConfigCase { "Hexadecimal", "0x913\n", 0, "2323;" },
        RemoteConfigCase { "NoNumber", "port\n", 0, "0;" },
        RemoteConfigCase { "SecurityProfileCloses", "2323\n", 1, "0;" }),
    [](const auto& info) { return info.param.name; });

TEST_F(KeeperTest, InitSubscribesToTheLogger)
{
    TestDeadline deadline(30);
    TestKeeper keeper(&host, appServices());
    keeper.setPort(port);
    keeper.init();
    EXPECT_EQ(Logger::Instance()->subscriber(), &keeper);
}

TEST_F(KeeperTest, PruneKeepsRecentRecordsOfTheLastHalfMegabyte)
{
    host.loginLog = "/opt/logins.log";
    host.clock = 1800000000;
    std::string recent = std::to_string(host.clock - 3600) + ",user logged in";
    std::string old = "100,ancient";
    // 600000 bytes: the first records fall outside the last 524288.
    std::string early = std::to_string(host.clock - 60) + ",early";
    std::string content;
    content += early + "\n";
    while (content.size() < 600000 - 200)
        content += old + "\n";
    content += "garbage without comma\n";
    content += "12x,bad number\n";
    content += recent + "\n";
    sysroot.write("/opt/logins.log", content);
    TestKeeper keeper(&host, appServices());
    keeper.rotateLoginLog();
    EXPECT_EQ(sysroot.read("/opt/logins.log"), recent + "\n");
    // Later calls find the daily timer running and do nothing.
    sysroot.write("/opt/logins.log", old + "\n");
    keeper.rotateLoginLog();
    EXPECT_EQ(sysroot.read("/opt/logins.log"), old + "\n");
    timers.advance(TelnetKeeper::c_pruneMs);
    EXPECT_EQ(sysroot.read("/opt/logins.log"), "");
}

TEST_F(KeeperTest, NoLoginLogNoPrune)
{
    TestKeeper keeper(&host, appServices());
    keeper.rotateLoginLog();
    sysroot.write("/opt/logins.log", "100,x\n");
    keeper.rotateLoginLog();
    EXPECT_EQ(sysroot.read("/opt/logins.log"), "100,x\n");
}

TEST_F(KeeperTest, RebootAndRestartAreProtected)
{
    TestDeadline deadline(30);
    host.passcode = "1234";
    startServer();
    TelnetClient client(port);
    ASSERT_TRUE(client.waitFor("password: "));
    client.send("1234\r");
    ASSERT_TRUE(client.waitFor(">"));
    client.take();
    EXPECT_EQ(command(client, "reboot"), "reboot\r\n\r\nRebooting....\r\n>");
    EXPECT_EQ(host.reboots.load(), 1);
    // The reboot locked the session again.
    client.send("restart\r");
    ASSERT_TRUE(client.waitFor("password: "));
    client.send("1234\r");
    ASSERT_TRUE(client.waitClosed());
    EXPECT_NE(client.take().find("\r\nRestarting....\r\n"), std::string::npos);
    // The session ends its connection before it asks for the exit: wait for it.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard<std::mutex> lock(host.mutex);
            if (!host.exits.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> lock(host.mutex);
    ASSERT_EQ(host.exits.size(), 1u);
    EXPECT_EQ(host.exits[0], "Telnet restart");
}

} // namespace
