// zev and the master simulator: zev runs on the demo's root (tools/demo-root)
// with the test's master-connection settings in its "local.leq", the device
// records come from the demo board described under /proc, and zev registers
// with the master: on loopback, and across a veth link whose panel end is
// eth0, with zev run inside the panel's namespace. The master's hang-up
// reaches the application as offline, and the link comes back by itself.
#include "VorpNetLink.h"
#include "ZevLinkSupport.h"
#include "ZevProcess.h"
#include "support/ExamplesRoot.h"
#include "support/LoopbackPort.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The levels the demo project's widgets use on port 1, from 1 up.
constexpr int c_demoLevels = 6;

constexpr int c_deviceNumber = 10001;
constexpr int c_masterSystem = 1;
// The demo board's hardware id: the device id of every record.
constexpr int c_hardwareId = 0x1a2b;
constexpr const char* c_settingsFile = "/opt/qel/local.leq";

class ZevMasterLink : public SysRootTest {
protected:
    void SetUp() override
    {
        ::setenv("GST_REGISTRY", sysroot.path("/tmp/gst-registry.bin").c_str(), 1);
        ::unsetenv("P7_ROOT_DIR");
        ::unsetenv("KV_TIME_SCALE");
    }
    // Whatever runs zev next in this binary stays on loopback.
    void TearDown() override { ::setenv("P7_ETH", "lo", 1); }

    // The demo's root (board, settings, system files, the demo project) with
    // the master-connection settings of the test in its "local.leq":
    // connection mode 2 is the URL mode, in which the panel connects to the
    // master's address and port.
    void layOutRoot(const std::string& masterIp, uint16_t masterPort)
    {
        ASSERT_EQ(installExamples(sysroot), "");
        std::string settings = sysroot.read(c_settingsFile);
        setMasterSettings(settings, c_deviceNumber, masterIp, c_masterSystem, masterPort);
        sysroot.write(c_settingsFile, settings);
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }

    VorpCodecPeer::Answer ask(const std::string& request)
    {
        auto answer = master->ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error;
        return answer;
    }

    VorpCodecPeer::Answer waitMaster(const std::string& conditions, int ms)
    {
        return waitMasterState(
            *master, *zev, [this] { return output(); }, conditions, ms);
    }

    bool waitOutput(const std::string& text, int ms) const { return waitZevOutput(sysroot, text, ms); }

    void startZev(ZevLinkDeadline& deadline)
    {
        zev = std::make_unique<ZevProcess>(sysroot, std::vector<std::string> { "all" });
        deadline.watch(zev->pid());
    }

    // Registration with the device and port records, the online edge in the
    // application, the hang-up and the link's return, then a clean end.
    // panelAddress: the address the device reports as its own.
    void exercise(const std::string& panelAddress)
    {
        ASSERT_TRUE(zev && zev->started());
        auto state = waitMaster("phase=online", testDeadlineMs(30000));
        ASSERT_TRUE(state.ok);
        EXPECT_EQ(state.number("device"), c_deviceNumber);
        // The main board's record first, then the other present ones in
        // index order, named by the board's descriptions; the program's
        // second record is absent.
        const std::string records = state["records"];
        const std::string named = "0:ZEV-HOSTi,2:Linux_kernel,3:root_file_system,4:boot_loader,"
                                  "6:application_file_system,7:sensor_board,";
        EXPECT_EQ(records.rfind(named, 0), 0u) << records;
        EXPECT_NE(records.find(",9:PLZ-MP(L)"), std::string::npos) << records;
        EXPECT_EQ(records.find("1:"), std::string::npos) << records;
        // The demo project has three ports: port 1 within the device's
        // default channel and level counts, and the list ports 2 and 3 of its
        // list and grid pages, whose cells use the channels from 1000 on (the
        // highest registered, 1014 and 1011, are announced); a level-type
        // record (every type) goes out for each level of its bargraphs.
        const std::string params = state["params"];
        std::string expected = "PortCount_DM:count=3,StringSize_DM:port=0/size=1024,CommandSize_DM:port=0/size=1024";
        for (int level = 1; level <= c_demoLevels; ++level)
            expected += ",LevelType_DM:port=1/level=" + std::to_string(level) + "/types=1011202140414f8f";
        expected += ",ChannelCount_DM:port=2/count=1014,ChannelCount_DM:port=3/count=1011";
        EXPECT_EQ(params, expected);

        auto record = ask("master-last name=DeviceInfo_DM");
        EXPECT_EQ(record.number("src_device"), c_deviceNumber);
        EXPECT_EQ(record.number("src_system"), c_masterSystem);
        EXPECT_EQ(record.number("device_id"), c_hardwareId);
        EXPECT_EQ(record.number("manufacturer_id"), 1);
        EXPECT_EQ(record["manufacturer"], VorpCodecPeer::hex("QEL LLC"));
        EXPECT_EQ(record["addr_type"], "2");
        in_addr address {};
        ASSERT_EQ(::inet_pton(AF_INET, panelAddress.c_str(), &address), 1);
        EXPECT_EQ(record["addr"], VorpCodecPeer::hex(reinterpret_cast<const uint8_t*>(&address), 4));

        EXPECT_TRUE(waitOutput("CommunicationDispatcher::masterOnline", testDeadlineMs(5000))) << output();
        EXPECT_NE(output().find("Loading file " + sysroot.path("/opt/qel/user/../local.leq")), std::string::npos);

        // The master hangs up: the application hears it, and the panel
        // connects and registers again on its own.
        const long registrations = state.number("registrations");
        ask("net-close");
        EXPECT_TRUE(waitOutput("CommunicationDispatcher::masterOffline", testDeadlineMs(10000))) << output();
        state = waitMaster("phase=online registrations=" + std::to_string(registrations + 1), testDeadlineMs(20000));
        EXPECT_EQ(state.number("device"), c_deviceNumber);

        zev->signal(SIGTERM);
        EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
    }

    std::unique_ptr<VorpCodecPeer> master;
    std::unique_ptr<ZevProcess> zev;
};

TEST_F(ZevMasterLink, RegistersOnLoopback)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
    ASSERT_TRUE(master->running());
    const uint16_t port = listenOnLoopback(*master, c_masterSystem);
    ASSERT_NE(port, 0);
    ASSERT_NO_FATAL_FAILURE(layOutRoot("127.0.0.1", port));
    ::setenv("P7_ETH", "lo", 1);
    startZev(deadline);
    exercise("127.0.0.1");
}

// The project's light sensor reports on level 20 and its cradle on channel
// 300 of port 1, which no element of the demo uses: the port's counts the
// device announces reach them.
TEST_F(ZevMasterLink, TheSensorsChannelsAndLevelsCountInThePortsAnnouncedCounts)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
    ASSERT_TRUE(master->running());
    const uint16_t port = listenOnLoopback(*master, c_masterSystem);
    ASSERT_NE(port, 0);
    ASSERT_NO_FATAL_FAILURE(layOutRoot("127.0.0.1", port));
    const std::string project = "/opt/qel/user/QELPanel/prj.leq";
    std::string text = sysroot.read(project);
    const std::string setup = "<panelSetup>";
    const std::size_t at = text.find(setup);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + setup.size(),
        "\n    <lightSensorLevelPort>1</lightSensorLevelPort><lightSensorLevelCode>20</lightSensorLevelCode>"
        "\n    <cradleChannelPort>1</cradleChannelPort><cradleChannelCode>300</cradleChannelCode>");
    sysroot.write(project, text);
    ::setenv("P7_ETH", "lo", 1);
    startZev(deadline);
    auto state = waitMaster("phase=online", testDeadlineMs(30000));
    ASSERT_TRUE(state.ok);
    const std::string params = state["params"];
    EXPECT_NE(params.find("ChannelCount_DM:port=1/count=300"), std::string::npos) << params;
    EXPECT_NE(params.find("LevelCount_DM:port=1/count=20"), std::string::npos) << params;
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

TEST_F(ZevMasterLink, RegistersAcrossTheWiredLinkFromItsNamespace)
{
    VorpNetLink net;
    if (!net.ok())
        GTEST_SKIP() << net.reason();
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    master = net.startMaster();
    ASSERT_TRUE(master->running());
    ask("master-reset system=" + std::to_string(c_masterSystem) + " assign=10");
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    ASSERT_NO_FATAL_FAILURE(layOutRoot(VorpNetLink::c_masterAddress, 1319));
    ::setenv("P7_ETH", "eth0", 1);
    // Started from a thread inside the panel's namespace, zev lives there.
    ASSERT_TRUE(net.inPanel([&] { startZev(deadline); })) << "cannot enter the namespace";
    exercise(VorpNetLink::c_panelAddress);
}

} // namespace
