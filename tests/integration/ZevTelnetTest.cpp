// The telnet console of the running program: zev started from settings that
// enable it gives a client the greeting, the panel session's help and the
// board's version report, stores a device number typed on the console, shows
// and hides the setup page on the panel, clears the user files, and at
// start-up closes the remote-debug services in the system root's inetd files,
// recording the reload of inetd instead of signalling a process of this
// machine.
#include "ZevPanelTest.h"
#include "support/LoopbackPort.h"
#include "support/TelnetClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The demo's panel, with its screen and master at hand, and its console on.
class ZevTelnet : public ZevPanelTest {
protected:
    void SetUp() override
    {
        ZevPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        port = freeLoopbackTcpPort();
        ASSERT_GT(port, 0);
        enableConsole();
        sysroot.write("/var/run/inetd.pid", "4242\n");
        ::setenv("P7_TELNET_PORT", std::to_string(port).c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("P7_TELNET_PORT");
        if (m_sensorBoard) {
            if (m_previousSize.empty())
                ::unsetenv("P7_FB_SIZE");
            else
                ::setenv("P7_FB_SIZE", m_previousSize.c_str(), 1);
        }
        ZevPanelTest::TearDown();
    }

    void enableConsole()
    {
        const int webPort = freeLoopbackTcpPort();
        std::string local = sysroot.read("/opt/qel/local.leq");
        replace(local, "<telnetActive>0</telnetActive>", "<telnetActive>1</telnetActive>");
        replace(local, "<webPort>5900</webPort>", "<webPort>" + std::to_string(webPort) + "</webPort>");
        sysroot.write("/opt/qel/local.leq", local);
    }
    // A wall panel whose serial sensor board carries the light and motion
    // sensors (the board has no 800 x 480 screen): the demo's root for its
    // screen, the console on again.
    void useSensorBoard()
    {
        const char* size = std::getenv("P7_FB_SIZE");
        m_previousSize = size ? size : "";
        m_sensorBoard = true;
        ASSERT_EQ(installExamples(sysroot, "1024x600"), "");
        sysroot.write("/proc/qel_board_id/name", "ZP-W10\n");
        ::setenv("P7_FB_SIZE", "1024x600", 1);
        enableConsole();
    }

    static void replace(std::string& text, const std::string& from, const std::string& to)
    {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }
    // A client of the console once it answers.
    void connect(ZevProcess& zev, std::unique_ptr<TelnetClient>& client)
    {
        const auto end = Clock::now() + std::chrono::seconds(30);
        for (;;) {
            client = std::make_unique<TelnetClient>(port);
            if (client->connected())
                return;
            ASSERT_LT(Clock::now(), end) << "no console\n" << output();
            ASSERT_EQ(zev.wait(std::chrono::milliseconds(50)), -1) << "ended early:\n" << output();
        }
    }
    // A client past the console's passcode (the examples' "1988"), at the prompt.
    void logIn(ZevProcess& zev, std::unique_ptr<TelnetClient>& client)
    {
        connect(zev, client);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(client->waitFor("\r\n  Enter protected password: ", 10000)) << client->received();
        client->send("1988\r");
        ASSERT_TRUE(client->waitFor("****\r\n>", 10000)) << client->received();
        client->take();
    }
    void stopAfterStartUp(ZevProcess& zev)
    {
        const auto started = Clock::now() + std::chrono::seconds(30);
        while (output().find("ProgramWiring::report ") == std::string::npos) {
            ASSERT_LT(Clock::now(), started) << "start-up did not end\n" << output();
            ASSERT_EQ(zev.wait(std::chrono::milliseconds(20)), -1) << "ended early:\n" << output();
        }
        zev.signal(SIGTERM);
        EXPECT_EQ(zev.wait(std::chrono::seconds(30)), 0) << output();
    }

    int port = 0;
    bool m_sensorBoard = false;
    std::string m_previousSize;
};

// Three wrong passcodes, and the address's next connection waits a second
// before its prompt; the right passcode then lets it in.
TEST_F(ZevTelnet, WrongPasscodesMakeTheNextTryWait)
{
    ZevProcess zev(sysroot, { "telnet" });
    ASSERT_TRUE(zev.started());
    std::unique_ptr<TelnetClient> guesser;
    connect(zev, guesser);
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(guesser->waitFor("\r\n  Enter protected password: ", 10000)) << guesser->received();
        guesser->take();
        guesser->send("0000\r");
    }
    ASSERT_TRUE(guesser->waitClosed(10000));
    std::unique_ptr<TelnetClient> again;
    connect(zev, again);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(again->waitFor("Too many invalid passwords: wait 1 s\r\n  Enter protected password: ", 10000))
        << again->received();
    again->send("1988\r");
    ASSERT_TRUE(again->waitFor("****\r\n>", 10000)) << again->received();
    EXPECT_NE(output().find("TelnetSession::waitLoginTurn 127.0.0.1 waits "), std::string::npos) << output();
    stopAfterStartUp(zev);
}

TEST_F(ZevTelnet, ClientGetsBannerAndHelp)
{
    ZevProcess zev(sysroot, {});
    ASSERT_TRUE(zev.started());
    std::unique_ptr<TelnetClient> client;
    connect(zev, client);
    ASSERT_FALSE(HasFatalFailure());
    // The examples set the protected passcode: it is asked before any command.
    ASSERT_TRUE(client->waitFor("\r\n  Enter protected password: ", 10000)) << client->received();
    const std::string greeting = client->take();
    EXPECT_EQ(greeting.substr(0, 3), "\xff\xfb\x01");
    // The greeting names the panel's model: the board's, with the platform's "i".
    EXPECT_NE(greeting.find("\r\nWelcome to ZEV-HOSTi v"), std::string::npos) << greeting;
    client->send("1988\r");
    ASSERT_TRUE(client->waitFor("****\r\n>", 10000)) << client->received();
    client->take();

    // The panel's own session: the base help, the device commands and the
    // panel's command table.
    client->send("help\r");
    ASSERT_TRUE(client->waitFor("Show statistics of the touch overlay\r\n>", 10000)) << client->received();
    const std::string help = client->take();
    EXPECT_EQ(help.rfind("help\r\n\r\n----- Help -----       (Extended diag messages are OFF)\r\n", 0), 0u) << help;
    for (const char* section : { "---- Halvern Device Extras ----\r\n", "---- Tavelo Extras ----\r\n",
             "check eeprom          Check EEProm integrity\r\n" })
        EXPECT_NE(help.find(section), std::string::npos) << section;

    // The version report: a row for each record of the board, named by the
    // board's description of its object, the file systems' and the sensor
    // board's among them.
    client->send("version\r");
    ASSERT_TRUE(client->waitFor("\r\n>", 10000)) << client->received();
    const std::string version = client->take();
    EXPECT_EQ(version.find("(null)"), std::string::npos) << version;
    for (const auto& [label, value] : { std::pair { "ZEV-HOSTi", "v2.108.49" }, { "Linux kernel", "2.6.35-zev-host" },
             { "root file system", "1.0.0" }, { "boot loader", "U-Boot-2009.08" },
             { "application file system", "1.0.0" }, { "sensor board", "N/A" }, { "PLZ-MP(L)", "N/A" } }) {
        char row[128];
        std::snprintf(row, sizeof row, "\r\n %-32s %s\r\n", label, value);
        EXPECT_NE(version.find(row), std::string::npos) << row << "\n" << version;
    }

    // A device number set from the console reaches the settings file.
    for (const char* line : { "set device", "2345" })
        client->send(std::string(line) + "\r");
    ASSERT_TRUE(client->waitFor("Setting device number to 2345\r\n", 10000)) << client->received();
    ASSERT_TRUE(client->waitFor("\r\n>", 10000));
    client->take();
    EXPECT_NE(sysroot.read("/opt/qel/local.leq").find("<deviceNumber>2345</deviceNumber>"), std::string::npos);
    client->send("get device\r");
    ASSERT_TRUE(client->waitFor("\r\n>", 10000));
    EXPECT_NE(client->take().find("Device number:   2345\r\n"), std::string::npos);

    // No remote_config: remote debug is closed in the sandboxed inetd files.
    const std::string telnetOff = "#telnet  stream  tcp     nowait  root    /usr/sbin/telnetd telnetd -i -p \n";
    const std::string ftpOff = "#ftp     stream  tcp     nowait  root    /usr/sbin/vsftpd vsftpd\n";
    EXPECT_EQ(sysroot.read("/etc/inetd.conf"), telnetOff + ftpOff);
    EXPECT_EQ(sysroot.read("/etc/services"), "telnet " + std::to_string(port) + "/tcp\n");
    EXPECT_NE(sysroot.read("/var/log/hostActions.log").find("kill -HUP 4242"), std::string::npos);

    client->send("exit\r");
    EXPECT_TRUE(client->waitClosed());
    // The console is up before start-up ends; the program takes SIGTERM once it has.
    stopAfterStartUp(zev);
}

// The console's light calibration reaches the sensor page of the setup
// pages: a value set there is the one it answers with afterwards.
TEST_F(ZevTelnet, TheLightCalibrationIsTheSensorPages)
{
    useSensorBoard();
    ASSERT_FALSE(HasFatalFailure());
    ZevProcess zev(sysroot, {});
    ASSERT_TRUE(zev.started());
    std::unique_ptr<TelnetClient> client;
    logIn(zev, client);
    ASSERT_FALSE(HasFatalFailure());
    client->send("light cal 500\r");
    ASSERT_TRUE(client->waitFor("Light Sensor Calibration Level: 500\r\n", 10000)) << client->received();
    client->take();
    client->send("light cal 0\r");
    ASSERT_TRUE(client->waitFor("Light Sensor Calibration Level: 500\r\n", 10000)) << client->received();
    client->send("exit\r");
    EXPECT_TRUE(client->waitClosed());
    stopAfterStartUp(zev);
}

// "stream info" asks the media manager for the stream's line: with no
// stream playing there is none, and the console prints an empty line.
TEST_F(ZevTelnet, StreamInfoAsksTheMediaManager)
{
    ZevProcess zev(sysroot, { "all" });
    ASSERT_TRUE(zev.started());
    std::unique_ptr<TelnetClient> client;
    logIn(zev, client);
    ASSERT_FALSE(HasFatalFailure());
    // A superuser's command, open to the logged-in session.
    client->send("superuser\r");
    ASSERT_TRUE(client->waitFor("superuser\r\n>", 10000)) << client->received();
    client->take();
    client->send("stream info 0\r");
    ASSERT_TRUE(client->waitFor("stream info 0\r\n\r\n>", 10000)) << client->received();
    EXPECT_NE(output().find(" !!!!!!!!!!!!!!!!!! virtual char* IMXGstMediaManager::printInfo(int) !!!!!!!!!!!!!!!!!!"),
        std::string::npos)
        << output();
    client->send("exit\r");
    EXPECT_TRUE(client->waitClosed());
    stopAfterStartUp(zev);
}

// With the cache bits of the debug flags set, "show mem" asks every cache
// for its statistics and ends with the glyph cache's counts. (Each cache
// reports its statistics only when its inserted bytes have passed its next
// mark, so which of them print depends on what was drawn before.)
TEST_F(ZevTelnet, ShowMemAsksTheCachesUnderTheDebugFlags)
{
    ZevProcess zev(sysroot, { "all" });
    ASSERT_TRUE(zev.started());
    std::unique_ptr<TelnetClient> client;
    logIn(zev, client);
    ASSERT_FALSE(HasFatalFailure());
    client->send("superuser\r");
    ASSERT_TRUE(client->waitFor("superuser\r\n>", 10000)) << client->received();
    client->send("debug flags 7\r");
    ASSERT_TRUE(client->waitFor("Debug flags: 0x7\r\n>", 10000)) << client->received();
    const std::string counts = "Glyph cache: ";
    const size_t countsBefore = outputCount(counts);
    client->send("show mem\r");
    ASSERT_TRUE(client->waitFor("show mem\r\n>", 10000)) << client->received();
    EXPECT_TRUE(waitOutputCount(counts, countsBefore + 1, testDeadlineMs(10000))) << output();
    client->send("exit\r");
    EXPECT_TRUE(client->waitClosed());
    stopAfterStartUp(zev);
}

// "setup" on the console shows the setup page on the panel, as the setup
// button does, and the next "setup" goes back to the page it came from.
TEST_F(ZevTelnet, SetupShowsAndHidesTheSetupPageOnThePanel)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutputCount("IMXSetup::realize", 1, testDeadlineMs(30000))) << output();
    const std::string file = sysroot.path("/tmp/screen.png");
    int width = 0;
    int height = 0;
    auto screen = [&] { return shoot(file, &width, &height); };
    const std::vector<GfRgb> home = steady(
        std::chrono::milliseconds(200), testDeadlineMs(30000), screen, [](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();

    std::unique_ptr<TelnetClient> client;
    logIn(*zev, client);
    ASSERT_FALSE(HasFatalFailure());

    client->send("setup\r");
    ASSERT_TRUE(client->waitFor("\r\n>", 10000)) << client->received();
    EXPECT_EQ(client->take(), "setup\r\n>");
    ASSERT_TRUE(waitOutputCount("Panel::flipToPage to=[__setup] from=[Home]", 1, testDeadlineMs(30000))) << output();
    const std::vector<GfRgb> setup = steady(std::chrono::milliseconds(200), testDeadlineMs(30000), screen,
        [&](const std::vector<GfRgb>& picture) { return picture != home; });
    EXPECT_FALSE(setup.empty()) << "the setup page did not come\n" << output();

    client->send("setup\r");
    ASSERT_TRUE(client->waitFor("\r\n>", 10000)) << client->received();
    ASSERT_TRUE(waitOutputCount("Panel::flipToPage to=[Home] from=[__setup]", 1, testDeadlineMs(30000))) << output();
    EXPECT_FALSE(steady(std::chrono::milliseconds(200), testDeadlineMs(30000), screen,
        [&](const std::vector<GfRgb>& picture) {
            return picture == home;
        }).empty())
        << "the power-up page did not come back\n"
        << output();

    client->send("exit\r");
    EXPECT_TRUE(client->waitClosed());
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// The serial number the platform reads from its non-volatile block is the one
// the settings hold for the console and the status page.
// The diagnostic report lists the settings file line by line: a password or
// a key is shown as "****", every other setting as the file holds it, also
// one whose name only contains such a word.
TEST_F(ZevTelnet, DiagnosticReportHidesOnlyTheSecrets)
{
    std::string local = sysroot.read("/opt/qel/local.leq");
    const std::size_t end = local.find("  </localInfo>");
    ASSERT_NE(end, std::string::npos);
    local.insert(end,
        "    <wepKeyLength>104</wepKeyLength>\n    <meshUseAESKey>1</meshUseAESKey>\n"
        "    <meshAESKey>A1B2C3D4</meshAESKey>\n    <sipPassword>s1pS3cret</sipPassword>\n"
        "    <webPassword>w3bS3cret</webPassword>\n");
    sysroot.write("/opt/qel/local.leq", local);
    ZevProcess zev(sysroot, {});
    ASSERT_TRUE(zev.started());
    std::unique_ptr<TelnetClient> client;
    logIn(zev, client);
    ASSERT_FALSE(HasFatalFailure());
    client->send("diaginfo\r");
    ASSERT_TRUE(client->waitFor("---- DIAG-INFO END ----\r\n", 30000)) << client->received();
    const std::string report = client->take();
    for (const char* shown :
        { "\r\n            <keyboard>7</keyboard>", "\r\n            <wepKeyLength>104</wepKeyLength>",
            "\r\n            <meshUseAESKey>1</meshUseAESKey>", "\r\n            <meshAESKey>****</meshAESKey>",
            "\r\n            <sipPassword>****</sipPassword>", "\r\n            <webPassword>****</webPassword>",
            "\r\n            <pagePass index=\"0\">****</pagePass>" })
        EXPECT_NE(report.find(shown), std::string::npos) << shown << " in\n" << report;
    for (const char* secret : { "A1B2C3D4", "s1pS3cret", "w3bS3cret", "1988" })
        EXPECT_EQ(report.find(secret), std::string::npos) << secret;
    client->send("exit\r");
    EXPECT_TRUE(client->waitClosed());
    stopAfterStartUp(zev);
}

TEST_F(ZevTelnet, TheSerialNumberIsTheNonVolatileBlocks)
{
    ZevProcess zev(sysroot, {});
    ASSERT_TRUE(zev.started());
    std::unique_ptr<TelnetClient> client;
    logIn(zev, client);
    ASSERT_FALSE(HasFatalFailure());
    // The platform fills its records once start-up has reached it.
    const auto end = Clock::now() + std::chrono::seconds(30);
    std::string answer;
    do {
        client->send("get sn\r");
        ASSERT_TRUE(client->waitFor("\r\n>", 10000)) << client->received();
        answer = client->take();
    } while (answer.find("Serial Number: ZEVDEMO000000001\r\n") == std::string::npos && Clock::now() < end);
    EXPECT_NE(answer.find("Serial Number: ZEVDEMO000000001\r\n"), std::string::npos) << answer;
    client->send("exit\r");
    EXPECT_TRUE(client->waitClosed());
    stopAfterStartUp(zev);
}

// "clean disk" on the panel's console removes the files of the user directory
// and the controller's program file; the directory stays.
TEST_F(ZevTelnet, CleanDiskRemovesTheUserFiles)
{
    sysroot.write("/opt/qel/user/notes.txt", "user\n");
    sysroot.write("/opt/qel/PROG.TKN", "program\n");
    ZevProcess zev(sysroot, {});
    ASSERT_TRUE(zev.started());
    std::unique_ptr<TelnetClient> client;
    logIn(zev, client);
    ASSERT_FALSE(HasFatalFailure());
    client->send("superuser\r");
    ASSERT_TRUE(client->waitFor("\r\n>", 10000)) << client->received();
    client->take();
    client->send("clean disk\r");
    ASSERT_TRUE(client->waitFor("clean disk\r\n>", 10000)) << client->received();
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/notes.txt"));
    EXPECT_FALSE(sysroot.exists("/opt/qel/PROG.TKN"));
    EXPECT_TRUE(sysroot.exists("/opt/qel/user"));
    client->send("exit\r");
    EXPECT_TRUE(client->waitClosed());
    stopAfterStartUp(zev);
}

} // namespace
