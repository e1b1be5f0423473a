// The panel session's own command words and the controller-device words
// beneath them, over a telnet connection: which work each line reaches, in
// exact and prefix forms and the near misses that must not match; and the
// whole help at the plain and the service level, byte for byte.
#include "PanelTelnetHost.h"
#include "TelnetFixture.h"
#include "phal/NvData.h"
#include "phal/PHALKeeper.h"
#include "support/FakePhal.h"
#include "support/LoopbackPort.h"
#include "support/MemoryNvStore.h"
#include "support/TelnetClient.h"
#include "support/TempSysRoot.h"
#include "support/TestDeadline.h"
#include "telnet/CommandTableOrder.h"
#include "telnet/IMXTelnetKeeper.h"
#include "telnet/IMXTelnetSession.h"
#include "telnet/TelnetHost.h"
#include "telnet/TelnetSvr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class PanelWords : public SysRootTest {
protected:
    void SetUp() override
    {
        phal.m_nv = &nv;
        PHALKeeper::getInstance()->setPhal(&phal);
        keeper = std::make_unique<IMXTelnetKeeper>(&host, appServices());
        int port = freeLoopbackTcpPort();
        keeper->setPort(port);
        keeper->getServer()->start();
        client = std::make_unique<TelnetClient>(port);
        ASSERT_TRUE(client->waitFor("password: "));
        client->send("1234\r");
        ASSERT_TRUE(client->waitFor(">"));
        client->take();
    }
    void TearDown() override
    {
        client.reset();
        keeper.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    // Everything up to the next prompt.
    std::string command(const std::string& line)
    {
        client->send(line + "\r");
        EXPECT_TRUE(client->waitFor("\r\n>")) << line << ": " << client->received();
        return client->take();
    }

    MemoryNvStore store { 252 };
    NvData nv { &store };
    FakePhal phal;
    PanelTelnetHost host;
    std::unique_ptr<IMXTelnetKeeper> keeper;
    std::unique_ptr<TelnetClient> client;
};

TEST_F(PanelWords, HelpAtThePlainLevel)
{
    TestDeadline deadline(30);
    EXPECT_EQ(command("help"), "help\r\n" + dataFile("telnet-help-plain.txt") + ">");
    EXPECT_EQ(command("?"), "?\r\n" + dataFile("telnet-help-plain.txt") + ">");
}

TEST_F(PanelWords, HelpAtTheServiceLevel)
{
    TestDeadline deadline(30);
    command("superuser 10001");
    EXPECT_EQ(command("HELP"), "HELP\r\n" + dataFile("telnet-help-service.txt") + ">");
}

struct PanelWordCase {
    const char* name;
    int level; // 0: no "superuser" first
    const char* line;
    std::string reply; // after the echoed line and "\r\n", up to the prompt
};

class PanelWordLines : public PanelWords, public ::testing::WithParamInterface<PanelWordCase> { };

TEST_P(PanelWordLines, Reach)
{
    TestDeadline deadline(30);
    const PanelWordCase& row = GetParam();
    if (row.level != 0)
        command("superuser " + std::to_string(row.level));
    EXPECT_EQ(command(row.line), std::string(row.line) + "\r\n" + row.reply + ">");
}

std::string unknown(const std::string& line)
{
    return "Unknown Command '" + line + "'\r\n";
}

const std::string c_deviceNumber = "\r\n        Device number:   0\r\n";
const std::string c_connection = dataFile("telnet-connection.txt");

INSTANTIATE_TEST_SUITE_P(Session, PanelWordLines,
    ::testing::Values(PanelWordCase { "VersionIsTheBoardReport", 0, "version", dataFile("telnet-version.txt") },
        PanelWordCase { "VersionByItsFirstThreeLetters", 0, "verbose", dataFile("telnet-version.txt") },
        PanelWordCase { "VersionShortUnknown", 0, "ve", unknown("ve") },
        PanelWordCase { "ShowOverlayWithoutDevice", 0, "show overlay", "\r\nNo overlay stats available!\r\n" },
        PanelWordCase { "ShowOverlayPrefix", 0, "show overlays", "\r\nNo overlay stats available!\r\n" },
        PanelWordCase { "ShowOverlayShortUnknown", 0, "show overla", unknown("show overla") },
        PanelWordCase { "PictureViewWithoutViewer", 0, "pictureview", "" },
        PanelWordCase { "PictureViewIsExact", 0, "pictureview 1", unknown("pictureview 1") },
        PanelWordCase { "SanitizeNeedsTheServiceLevel", 1, "qel sanitize", unknown("qel sanitize") },
        PanelWordCase { "UndoSanitizeNeedsTheServiceLevel", 1, "undo qel sanitize", unknown("undo qel sanitize") },
        PanelWordCase { "ShellEscapeNeedsTheServiceLevel", 10000, "!echo hi", unknown("!echo hi") },
        PanelWordCase { "UndoSanitize", 10001, "undo qel sanitize",
            "\r\n!!! Undo the qel sanitize !!!\r\n\r\n undo is successful.\r\n" },
        PanelWordCase { "UndoSanitizePrefix", 10001, "undo qel sanitized",
            "\r\n!!! Undo the qel sanitize !!!\r\n\r\n undo is successful.\r\n" },
        PanelWordCase { "UndoSanitizeShortUnknown", 10001, "undo qel sanitiz", unknown("undo qel sanitiz") },
        PanelWordCase { "ShellEscapeKeepsTheTypedCase", 10001, "!echo Hi", "    Hi\r\n" },
        PanelWordCase { "GetDevice", 0, "get device", c_deviceNumber },
        PanelWordCase { "GetDeviceBySixLetters", 0, "get de", c_deviceNumber },
        PanelWordCase { "GetDeviceShortUnknown", 0, "get d", unknown("get d") },
        PanelWordCase { "GetConnection", 0, "get connection", c_connection },
        PanelWordCase { "GetConnectionByEightLetters", 0, "get conn", c_connection },
        PanelWordCase { "GetConnectionShortUnknown", 0, "get con", unknown("get con") },
        PanelWordCase { "GetMaster", 0, "get master", c_connection },
        PanelWordCase { "GetMasterShortUnknown", 0, "get ma", unknown("get ma") },
        PanelWordCase { "GetConfig", 0, "get config", dataFile("telnet-get-config.txt") }),
    [](const auto& info) { return info.param.name; });

} // namespace

namespace {

TEST_F(PanelWords, SetWordsOpenTheirDialogs)
{
    TestDeadline deadline(30);
    for (const char* line : { "set de", "set dev", "set device" }) {
        client->send(std::string(line) + "\r");
        EXPECT_TRUE(client->waitFor("Enter new device number: ")) << line;
        client->send("\r");
        EXPECT_TRUE(client->waitFor("The device number has NOT changed.\r\n\r\n>")) << line;
        EXPECT_EQ(client->take(),
            std::string(line) + "\r\n\r\n  Current device number  : 0\r\n  Enter new device number: \r\n"
                + "  The device number has NOT changed.\r\n\r\n>");
    }
    EXPECT_EQ(command("set d"), "set d\r\n" + unknown("set d") + ">");
    for (const char* line : { "set conn", "set connection", "set mas", "set master" }) {
        client->send(std::string(line) + "\r");
        EXPECT_TRUE(client->waitFor("--- Enter New Values")) << line;
        client->send("\x1b");
        EXPECT_TRUE(client->waitFor("\r\n>")) << line;
        client->take();
    }
    EXPECT_EQ(command("set con"), "set con\r\n" + unknown("set con") + ">");
}

} // namespace

namespace {

TEST(PanelWordTables, NoRowIsHiddenAndAbbreviationsStartTheirWords)
{
    EXPECT_EQ(hiddenCommandWords(IMXTelnetSession::commands()), std::vector<std::string>());
    EXPECT_EQ(hiddenCommandWords(IMXTelnetSession::serviceCommands()), std::vector<std::string>());
    EXPECT_EQ(badAbbreviations(IMXTelnetSession::commands()), std::vector<std::string>());
}

// Of the words beneath, the panel session answers the help and the version
// itself (the board's report in place of the banner).
TEST(PanelWordTables, ThePanelSessionTakesTheHelpAndTheVersion)
{
    EXPECT_EQ(overriddenCommandWords(IMXTelnetSession::commands(), TelnetSession::commands()),
        (std::vector<std::string> { "?", "help", "version" }));
    EXPECT_EQ(overriddenCommandWords(IMXTelnetSession::commands(), HalvernDeviceTelnetSession::commands()),
        std::vector<std::string>());
    EXPECT_EQ(overriddenCommandWords(IMXTelnetSession::serviceCommands(), TelnetSession::commands()),
        std::vector<std::string>());
}

} // namespace
