// The panel's console command table through the real registry, its factory
// data over a non-volatile block in memory, and the panel session over a
// telnet connection.
#include "AppServices.h"
#include "PanelTelnetHost.h"
#include "imx/C2dTestSupport.h"

#include "core/App.h"
#include "kv/KvCLI.h"
#include "media/CardManager.h"
#include "media/IMXCameraManager.h"
#include "media/IMXGstMediaManager.h"
#include "phal/NvData.h"
#include "phal/PHALKeeper.h"
#include "platform/PlatformVideoElements.h"
#include "platform/QicKit.h"
#include "settings/LocalInfo.h"
#include "support/CategoryLogLines.h"
#include "support/FakePhal.h"
#include "support/KvTestUtil.h"
#include "support/LoopbackPort.h"
#include "support/MemoryNvStore.h"
#include "support/NetNamespace.h"
#include "support/TelnetClient.h"
#include "support/TempSysRoot.h"
#include "support/TestDeadline.h"
#include "telnet/IMXTelnetCommands.h"
#include "telnet/IMXTelnetKeeper.h"
#include "telnet/TelnetHost.h"
#include "telnet/TelnetSvr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using c2dtest::StringPrinter;

// A printer whose user answers from a script; an empty script is a lost
// connection.
class ScriptPrinter : public StringPrinter {
public:
    int read(char* buffer, int size) override
    {
        if (answers.empty())
            return -2;
        std::string answer = answers.front();
        answers.pop_front();
        std::snprintf(buffer, static_cast<size_t>(size) + 1, "%s", answer.c_str());
        return static_cast<int>(answer.size());
    }
    std::deque<std::string> answers;
};

class TelnetCommands : public SysRootTest {
protected:
    void SetUp() override
    {
        phal.m_nv = &nv;
        PHALKeeper::getInstance()->setPhal(&phal);
        IMXTelnetCommands::registerTable(&registry, appServices());
    }
    void TearDown() override { PHALKeeper::getInstance()->setPhal(nullptr); }
    std::string run(const std::string& line, int level = 10001)
    {
        printer.out.clear();
        EXPECT_EQ(registry.execute(line.c_str(), &printer, level), 1) << line;
        return printer.out;
    }
    std::string stored(const char* name)
    {
        char value[64] = {};
        return nv.getNv(name, value, 63) > 0 ? value : "";
    }

    MemoryNvStore store { 252 };
    NvData nv { &store };
    FakePhal phal;
    KvCLI registry;
    ScriptPrinter printer;
};

TEST_F(TelnetCommands, HelpListsWhatTheLevelMayUse)
{
    std::string plain = run("help", 0);
    EXPECT_NE(plain.find("timer debug           Dump timer debug info\r\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("check eeprom          Check EEProm integrity\r\n"), std::string::npos);
    EXPECT_EQ(plain.find("erase eeprom"), std::string::npos);
    EXPECT_EQ(plain.find("* "), std::string::npos);
    std::string one = run("help", 1);
    EXPECT_NE(one.find("* erase eeprom        Erase the EEPROM(only use if desperate!)\r\n"), std::string::npos) << one;
    EXPECT_EQ(one.find("##mac_address##"), std::string::npos);
    EXPECT_EQ(registry.execute("erase eeprom", &printer, 0), 0);
}

struct LineRow {
    const char* name;
    const char* line;
    const char* reply;
};

class TelnetCommandLines : public TelnetCommands, public ::testing::WithParamInterface<LineRow> { };

TEST_P(TelnetCommandLines, Reply)
{
    EXPECT_EQ(run(GetParam().line), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(Table, TelnetCommandLines,
    ::testing::Values(LineRow { "Rotation180Refused", "set rotation 180", "\r\nInvalid rotation value (180).\r\n" },
        LineRow {
            "RotationWordIsZero", "set rotation abc", "\r\nUnit must be rebooted to recognize new rotation (0).\r\n" },
        LineRow { "SerialTooLong", "##serial_number## abcdefghijklmnopq",
            "\r\nSerial Number string too long. Must be 16 characters or less.\r\n" },
        LineRow { "MacTooShort", "##mac_address## 00:11:22",
            "\r\nMac address string too long. Must be exactly 17 "
            "characters (xx:xx:xx:xx:xx:xx).\r\n" },
        LineRow { "MacNumberOverFf", "##mac_address## 100:11:22:33:44:55", "" },
        LineRow { "TouchNeedsFour", "##rtouch## 3 4 5",
            "\r\nTouch Tuning, need to enter 4 parameters separated by space.\r\n" },
        LineRow {
            "TouchClears", "##rtouch## 0 5 5 5", "\r\nClearing touch tuning settings. Reboot to take effect.\r\n" },
        LineRow { "PeriodicNetworkWithoutSetup", "periodic network", "\r\nPeriodic Network Checks: off\r\n" },
        LineRow { "VideoWithoutManager", "set video interval 45000", "\r\nNo Media Manager!\r\n" },
        LineRow { "CameraWithoutManager", "camera set brightness", "\r\nNo manager!\r\n" },
        LineRow { "SelfTestWithoutDevice", "show selftest", "\r\nNo overlay test available!\r\n" },
        LineRow { "BoxRebootDisabled", "breakout box reboot",
            "Breakout Box interface is disabled. Reboot cannot be sent.\r\n" }),
    [](const auto& info) { return info.param.name; });

TEST_F(TelnetCommands, BoxTimeUpdatesSwitchTheCardManagersFlag)
{
    EXPECT_EQ(run("breakout box time update"), "Periodic Time updates for the Breakout Box are turned on\r\n");
    EXPECT_EQ(run("breakout box time update OFF"), "\r\nDisabled periodic time updates for Breakout Box...\r\n");
    EXPECT_FALSE(CardManager::getInstance()->periodicTimeUpdates());
    EXPECT_EQ(run("breakout box time update maybe"), "");
    EXPECT_EQ(run("breakout box time update on"), "\r\nEnabled periodic time updates for Breakout Box...\r\n");
    EXPECT_TRUE(CardManager::getInstance()->periodicTimeUpdates());
}

TEST_F(TelnetCommands, FramedSettersStoreTheFactoryData)
{
    run("##mac_address## 00:11:22:33:44:5");
    EXPECT_EQ(stored("ethaddr"), "00:11:22:33:44:05");
    EXPECT_EQ(run("##serial_number## abcdefghijklmnop"),
        "\r\nUnit must be rebooted to recognize new Serial Number abcdefghijklmnop.\r\n");
    EXPECT_EQ(stored("serial_no"), "abcdefghijklmnop");
    run("##rtouch## 0 5 5 5");
    EXPECT_EQ(stored("rTouch"), "0 5 5 5");
    // The touch controller's driver provides the tuning file.
    sysroot.write(IMXTelnetCommands::c_touchTuningFile, "");
    run("##rtouch## 0 5 5 5");
    EXPECT_EQ(sysroot.read(IMXTelnetCommands::c_touchTuningFile), "");
    EXPECT_EQ(run("##rtouch## 0x10 2 3 4"),
        std::string("\r\nSetting echo 16 2 3 4 > ") + IMXTelnetCommands::c_touchTuningFile + ".\r\n");
    EXPECT_EQ(sysroot.read(IMXTelnetCommands::c_touchTuningFile), "16 2 3 4\n");
}

TEST_F(TelnetCommands, RemoteLogWritesTheDebugConfiguration)
{
    sysroot.write(IMXTelnetCommands::c_debugConfig, "base\n");
    run("remote log 10.0.0.9");
    EXPECT_EQ(sysroot.read(IMXTelnetCommands::c_debugConfigAuto), "base\ntelnet 10.0.0.9 9999 \n");
    run("remote log a;reboot");
    EXPECT_EQ(sysroot.read(IMXTelnetCommands::c_debugConfigAuto), "base\ntelnet 10.0.0.9 9999 \n");
    run("remote log off");
    EXPECT_EQ(sysroot.read(IMXTelnetCommands::c_debugConfigAuto), "quit\n");
}

TEST_F(TelnetCommands, TimerDebugPrintsOnlyLogFiles)
{
    sysroot.write("/var/log/threads.log", "one\ntwo\n");
    sysroot.write("/var/log/events.txt", "hidden\n");
    std::string out = run("timer debug");
    EXPECT_NE(out.find("\r\n----TIMER DEBUG LOGS----\r\none\r\ntwo\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("hidden"), std::string::npos);
}

class CameraPhal : public FakePhal {
public:
    bool hasCamera() override { return true; }
};

// The media commands over a registered media manager whose camera source is
// the local test picture, beside the camera manager with the kit configured
// on the camera's device nodes under the system root.
class MediaCommand : public TelnetCommands {
protected:
    void SetUp() override
    {
        TelnetCommands::SetUp();
        ASSERT_TRUE(registerPlatformVideoElements());
        cameraPhal.m_nv = &nv;
        PHALKeeper::getInstance()->setPhal(&cameraPhal);
        m_cameraEnable = LocalInfo::getInstance()->get(&LocalRecord::cameraEnable);
        LocalInfo::getInstance()->setCameraEnable(1);
        sysroot.write("/dev/video0", "");
        sysroot.write("/dev/video1", "");
        sysroot.write(IMXCameraManager::c_busPath, "");
        ASSERT_EQ(camera->setResolution(768, 480), 0);
        media = new IMXGstMediaManager();
        App::getInstance()->setMediaManager(media);
    }
    void TearDown() override
    {
        App::getInstance()->setMediaManager(nullptr);
        camera->releaseCamera(true);
        camera->setDefaults();
        camera->setAutoWhiteBalance(false);
        LocalInfo::getInstance()->setCameraEnable(m_cameraEnable);
        TelnetCommands::TearDown();
    }
    void showCamera()
    {
        media->subscribe(GfString("local://1"), nullptr);
        media->waitIdle();
        ASSERT_TRUE(media->subscribed(GfString("local://1")));
    }
    // What the camera holds of a control.
    static int control(int qic_controls::*field)
    {
        const qic_module* module = qic_get_module();
        return module ? module->cam[0].controls.*field : -1;
    }

    CameraPhal cameraPhal;
    IMXCameraManager* camera = IMXCameraManager::getInstance();
    // Owned by App once registered.
    IMXGstMediaManager* media = nullptr;

private:
    uint16_t m_cameraEnable = 0;
};

TEST_F(MediaCommand, WithoutAnActiveCameraNothingChanges)
{
    EXPECT_EQ(run("camera set"), "");
    EXPECT_EQ(run("camera set brightness 10"), "Camera not active\r\n");
    EXPECT_EQ(camera->getSetting(CameraTables::Brightness), 0);
}

TEST_F(MediaCommand, VideoCommandsReachTheRegisteredManager)
{
    EXPECT_EQ(run("set video interval"), "No Video restart interval specified\r\n");
    EXPECT_EQ(run("set video interval 60"), "Video restart interval set to 60 minutes\r\n");
    EXPECT_EQ(media->getRestartInterval(), 60);
    EXPECT_EQ(run("set video interval 45000"), "Video restart interval set to 0 minutes\r\n");
    EXPECT_EQ(media->getRestartInterval(), 0);
    run("set video interval 44640");
    EXPECT_EQ(media->getRestartInterval(), 44640);
    EXPECT_EQ(run("set video interval -5"), "Video restart interval set to 0 minutes\r\n");
    EXPECT_EQ(run("video restart"), "");
    EXPECT_EQ(run("video restart local://1"), "\r\nRestarting local://1\r\n");
    const std::string stats = run("video stats");
    EXPECT_EQ(stats.rfind("\r\nIMXGstMediaManager::Stats\r\n", 0), 0u) << stats;
    EXPECT_NE(stats.find("\r\n    current num decoders:    0\r\n"), std::string::npos) << stats;
    const std::string tail = "\r\nactiveDecoder:               (nil)\r\nactiveEncoder:               (nil)\r\nEnd.\r\n";
    ASSERT_GE(stats.size(), tail.size());
    EXPECT_EQ(stats.substr(stats.size() - tail.size()), tail);
}

struct CameraRow {
    const char* name;
    const char* line;
    const char* reply;
    // The control the camera then holds, or null.
    int qic_controls::*field;
    int value;
};

class MediaCommandLines : public MediaCommand, public ::testing::WithParamInterface<CameraRow> { };

TEST_P(MediaCommandLines, Reply)
{
    showCamera();
    EXPECT_EQ(run(GetParam().line), GetParam().reply);
    if (GetParam().field) {
        EXPECT_EQ(control(GetParam().field), GetParam().value);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MediaCommandLines,
    ::testing::Values(CameraRow { "BrightnessWithoutValue", "camera set brightness",
                          "Unsupported command brightness or value out of range\r\n", &qic_controls::brightness, 0 },
        CameraRow { "Brightness", "camera set brightness -255", "brightness successfully  set to -255\r\n",
            &qic_controls::brightness, -255 },
        CameraRow { "BrightnessOverTheRange", "camera set bri 256", "Unsupported command bri or value out of range\r\n",
            &qic_controls::brightness, 0 },
        CameraRow { "ContrastByItsFirstThreeLetters", "camera set conXYZ 12", "conXYZ successfully  set to 12\r\n",
            &qic_controls::contrast, 12 },
        CameraRow { "Hue", "camera set hue 0", "hue successfully  set to 0\r\n", &qic_controls::hue, 0 },
        CameraRow { "Saturation", "camera set saturation 63", "saturation successfully  set to 63\r\n",
            &qic_controls::saturation, 63 },
        CameraRow {
            "Sharpness", "camera set sharp 8", "sharp successfully  set to 8\r\n", &qic_controls::sharpness, 8 },
        CameraRow { "GammaUnderTheRange", "camera set gamma 0", "Unsupported command gamma or value out of range\r\n",
            &qic_controls::gamma, 7 },
        CameraRow { "BacklightCompensation", "camera set backlight-compensation 9",
            "backlight-compensation successfully  set to 9\r\n", &qic_controls::backlight, 9 },
        CameraRow { "ValueNoNumberIsZero", "camera set brightness abc", "brightness successfully  set to 0\r\n",
            &qic_controls::brightness, 0 },
        CameraRow {
            "UnknownField", "camera set zoom 5", "Unsupported command zoom or value out of range\r\n", nullptr, 0 },
        CameraRow { "DefaultsWithAValuePrintZero", "camera set defaults 5", "defaults successfully  set to 0\r\n",
            &qic_controls::wb_auto, 1 },
        CameraRow { "AutoWhiteBalanceOffForAnyValueButOne", "camera set autowhitebalance 7",
            "autowhitebalance successfully  set to 7\r\n", &qic_controls::wb_auto, 0 },
        CameraRow { "AutoWhiteBalanceNeedsAValue", "camera set autowhitebalance",
            "Unsupported command autowhitebalance or value out of range\r\n", &qic_controls::wb_auto, 1 },
        CameraRow { "ManualWhiteBalanceRefusedWhileAutomatic", "camera set whitebalance 4000",
            "Unsupported command whitebalance or value out of range\r\n", &qic_controls::wb_auto, 1 }),
    [](const auto& info) { return info.param.name; });

TEST_F(MediaCommand, ManualWhiteBalanceAfterAutomaticOffAndDefaultsRestoreAll)
{
    showCamera();
    EXPECT_EQ(run("camera set autowhitebalance 0"), "autowhitebalance successfully  set to 0\r\n");
    EXPECT_EQ(run("camera set whitebalance 4000"), "whitebalance successfully  set to 4000\r\n");
    EXPECT_EQ(control(&qic_controls::wb_temp), 4000);
    EXPECT_EQ(control(&qic_controls::wb_auto), 0);
    EXPECT_EQ(run("camera set whitebalance 2799"), "Unsupported command whitebalance or value out of range\r\n");
    run("camera set brightness 40");
    run("camera set gamma 2");
    EXPECT_EQ(run("camera set defaults"), "defaults successfully  set to 0\r\n");
    EXPECT_EQ(control(&qic_controls::wb_auto), 1);
    EXPECT_EQ(control(&qic_controls::brightness), 0);
    EXPECT_EQ(control(&qic_controls::gamma), 7);
    EXPECT_TRUE(camera->isAutoWhiteBalance());
    EXPECT_EQ(run("camera set autowhitebalance 1"), "autowhitebalance successfully  set to 1\r\n");
    EXPECT_EQ(control(&qic_controls::wb_auto), 1);
}

TEST_F(MediaCommand, StatsPrintTheMediaManagersCountsThenTheSuccessLine)
{
    showCamera();
    const std::string out = run("camera set stats");
    EXPECT_EQ(out.rfind("\r\nIMXGstMediaManager::Stats\r\n    decoderStart:            ", 0), 0u) << out;
    EXPECT_NE(out.find("\r\n    current num decoders:    1\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\r\nactiveDecoder:               (nil)\r\nactiveEncoder:               0x"), std::string::npos)
        << out;
    const std::string tail = "\r\nEnd.\r\nstats successfully  set to 0\r\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// The integrity check in a namespace whose "eth0" has a known address.
class EepromCheck : public TelnetCommands {
protected:
    bool inNamespace(bool withEth0, const std::function<void()>& fn)
    {
        if (!ns.ok())
            return false;
        if (withEth0) {
            EXPECT_TRUE(ns.ip({ "link", "add", "eth0", "type", "veth", "peer", "name", "eth0p" }));
            EXPECT_TRUE(ns.ip({ "link", "set", "eth0", "address", "00:11:22:33:44:55" }));
        }
        return ns.run(fn);
    }
    NetNamespace ns;
};

TEST_F(EepromCheck, GoodDataStoresNothing)
{
    NETNS_OR_SKIP(ns);
    nv.setNv("serial_no", "ABCD1234EFGH5678");
    nv.setNv("ethaddr", "00:11:22:33:44:55");
    nv.setNv("rotate", "0");
    int writes = store.m_writes;
    ASSERT_TRUE(inNamespace(true, [&] { run("check eeprom"); }));
    EXPECT_EQ(printer.out,
        "Checking Serial Number...Good!\r\n\r\nSerial Number is ABCD1234EFGH5678\r\nChecking MAC "
        "Address...Good!\r\nChecking Rotation...Good!\r\nGood!\r\n");
    EXPECT_EQ(store.m_writes, writes);
}

TEST_F(EepromCheck, RepairsAskAgainUntilTheAnswerFitsAndEraseFirst)
{
    NETNS_OR_SKIP(ns);
    nv.setNv("serial_no", "ABCD-1234");
    nv.setNv("rotate", "90");
    nv.setNv("other", "gone");
    printer.answers = { "87654321", "11:22", "11111:22:33", "0x1:2:3", "1:2:3:4", "1:+2:3", "11:22:33" };
    ASSERT_TRUE(inNamespace(false, [&] { run("check eeprom"); }));
    const std::string serial = std::string(IMXTelnetCommands::serialPrefix(-1)) + "87654321";
    EXPECT_NE(printer.out.find("\r\nSerial Number is " + serial + "\r\n"), std::string::npos) << printer.out;
    EXPECT_NE(printer.out.find("\r\nMAC Address is 02:4E:B1:11:22:33\r\n"), std::string::npos);
    EXPECT_NE(printer.out.find("Failed, setting rotation to landscape."), std::string::npos);
    EXPECT_NE(printer.out.find("\r\nChanges saved. Reboot for settings to take effect.\r\n"), std::string::npos);
    EXPECT_EQ(stored("serial_no"), serial);
    EXPECT_EQ(stored("ethaddr"), "02:4E:B1:11:22:33");
    EXPECT_EQ(stored("rotate"), "0");
    EXPECT_EQ(stored("other"), "");
}

TEST_F(EepromCheck, LostConnectionStoresNothing)
{
    nv.setNv("serial_no", "bad");
    int writes = store.m_writes;
    run("check eeprom");
    EXPECT_EQ(store.m_writes, writes);
    EXPECT_EQ(stored("serial_no"), "bad");
}

// The panel keeper's sessions over a real connection.
TEST_F(TelnetCommands, PanelSessionRunsTheTableAndTheWipeFlag)
{
    TestDeadline deadline(30);
    PanelTelnetHost host;
    IMXTelnetKeeper keeper(&host, appServices());
    int port = freeLoopbackTcpPort();
    keeper.setPort(port);
    keeper.getServer()->start();
    TelnetClient client(port);
    ASSERT_TRUE(client.waitFor("password: "));
    client.send("1234\r");
    ASSERT_TRUE(client.waitFor(">"));
    client.take();
    auto command = [&](const std::string& line) {
        client.send(line + "\r");
        EXPECT_TRUE(client.waitFor("\r\n>")) << line << ": " << client.received();
        return client.take();
    };
    std::string help = command("HELP");
    for (const char* text : { "---- Halvern Device Extras ----\r\n", "---- Tavelo Extras ----\r\n",
             "get version           Get version information\r\n",
             "show overlay          Show statistics of the touch overlay\r\n" })
        EXPECT_NE(help.find(text), std::string::npos) << text;
    EXPECT_EQ(help.find("qel sanitize"), std::string::npos);
    EXPECT_NE(command("set rotation 90").find("Unknown Command"), std::string::npos);
    command("superuser 10001");
    EXPECT_NE(command("SET ROTATION 90").find("new rotation (90)"), std::string::npos);
    for (const char* line : { "qel sanitize", "y", "z" })
        client.send(std::string(line) + "\r");
    EXPECT_TRUE(client.waitFor("It could take 1 hour to complete the work.\r\n")) << client.received();
    EXPECT_TRUE(client.waitFor("\r\n>"));
    client.take();
    EXPECT_EQ(stored("sanitize"), "zS");
    EXPECT_NE(command("undo qel sanitize").find("undo is successful."), std::string::npos);
    EXPECT_EQ(stored("sanitize"), "NN");
    EXPECT_EQ(command("!echo hi"), "!echo hi\r\n    hi\r\n>");
}

// The console closing while clients are on it: one in the middle of a
// command that writes through the session's printer, one idle at the prompt.
// Each session's thread ends before any part of the session goes, so the
// command's late output finds its printer still there.
TEST_F(TelnetCommands, ClientsConnectedWhileTheConsoleCloses)
{
    TestDeadline deadline(60);
    CategoryLogLines log("debug");
    PanelTelnetHost host;
    auto keeper = std::make_unique<IMXTelnetKeeper>(&host, appServices());
    int port = freeLoopbackTcpPort();
    keeper->setPort(port);
    keeper->getServer()->start();
    TelnetClient busy(port);
    TelnetClient idle(port);
    for (TelnetClient* client : { &busy, &idle }) {
        ASSERT_TRUE(client->waitFor("password: "));
        client->send("1234\r");
        ASSERT_TRUE(client->waitFor(">"));
        client->take();
    }

    // The timer-log dump reads every log file: one that is a FIFO holds the
    // command until the test writes its line.
    const std::string gate = sysroot.path("/var/log/gate.log");
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    busy.send("timer debug\r");
    int writer = -1;
    ASSERT_TRUE(eventually([&] { return (writer = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }))
        << std::strerror(errno);
    ASSERT_TRUE(eventually([&] { return log.contains("cliTimerDebug Reading file [/var/log/gate.log]"); }))
        << log.text();

    std::thread closing([&] { keeper.reset(); });
    // The busy session is asked to stop; its command still runs.
    const bool stopping = eventually([&] { return log.contains("TelnetSession::stopThread m_bExitRun"); });
    const std::string late = "a line written after the console began to close\n";
    EXPECT_EQ(::write(writer, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    ::close(writer);
    closing.join();
    EXPECT_TRUE(stopping) << log.text();
    EXPECT_TRUE(log.contains("cliTimerDebug Line = [a line written after the console began to close]")) << log.text();
    EXPECT_TRUE(busy.waitClosed());
    EXPECT_TRUE(idle.waitClosed());
}

} // namespace
