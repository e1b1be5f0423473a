// zev on a panel whose platform reports a ZigBee radio (P7_ZIGBEE names the
// simulated module's pty under the system root): the wired link has no
// master to reach, so the panel registers with the master simulator through
// the mesh, the module's gateway relaying its short messages, and announces
// the radio's own device record with the firmware version the radio reports.
// New mesh settings typed on the telnet console are stored.
#include "ZevLinkSupport.h"
#include "ZevProcess.h"
#include "support/ExamplesRoot.h"
#include "support/LoopbackPort.h"
#include "support/TelnetClient.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int c_deviceNumber = 10001;
constexpr int c_masterSystem = 1;
constexpr const char* c_radioDevice = "/dev/ttyZB0";
constexpr const char* c_settingsFile = "/opt/qel/local.leq";

class ZevMesh : public SysRootTest {
protected:
    void SetUp() override { ZevProcess::prepareEnvironment(sysroot); }
    // Whatever runs zev next in this binary has no radio.
    void TearDown() override
    {
        ::unsetenv("P7_ZIGBEE");
        ::unsetenv("P7_TELNET_PORT");
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }

    VorpCodecPeer::Answer ask(VorpCodecPeer& peer, const std::string& request)
    {
        auto answer = peer.ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error;
        return answer;
    }

    // The master, the radio module and its gateway; zev on the examples
    // with the wired link pointing at a loopback port where nobody listens,
    // its console on when a port is given.
    void startWithTheRadio(ZevLinkDeadline& deadline, int telnetPort = 0)
    {
        master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
        ASSERT_TRUE(master->running());
        const uint16_t masterPort = listenOnLoopback(*master, c_masterSystem);
        ASSERT_NE(masterPort, 0);
        module = std::make_unique<VorpCodecPeer>(ZIGBEE_MODULE);
        ASSERT_TRUE(module->running());
        ask(*module, "radio-open link=" + sysroot.path(c_radioDevice));
        ask(*module, "radio-config system=" + std::to_string(c_masterSystem));
        ask(*module, "gateway-connect host=127.0.0.1 port=" + std::to_string(masterPort));

        ASSERT_EQ(installExamples(sysroot), "");
        std::string settings = sysroot.read(c_settingsFile);
        setMasterSettings(settings, c_deviceNumber, "127.0.0.1", c_masterSystem, freeLoopbackTcpPort());
        setLocalKey(settings, "meshExtPanId", "MESHNET1");
        if (telnetPort != 0) {
            setLocalKey(settings, "telnetActive", "1");
            ::setenv("P7_TELNET_PORT", std::to_string(telnetPort).c_str(), 1);
        }
        sysroot.write(c_settingsFile, settings);
        ::setenv("P7_ZIGBEE", c_radioDevice, 1);

        zev = std::make_unique<ZevProcess>(sysroot, std::vector<std::string> { "all" });
        deadline.watch(zev->pid());
        ASSERT_TRUE(zev->started());
    }

    std::unique_ptr<VorpCodecPeer> master;
    std::unique_ptr<VorpCodecPeer> module;
    std::unique_ptr<ZevProcess> zev;
};

TEST_F(ZevMesh, RegistersWithTheMasterThroughTheMesh)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_NO_FATAL_FAILURE(startWithTheRadio(deadline));

    auto state = waitMasterState(
        *master, *zev, [this] { return output(); }, "phase=online", testDeadlineMs(60000));
    if (!state.ok) {
        auto radio = ask(*module, "radio-state");
        FAIL() << "module: frames=" << radio["frames"] << " joined=" << radio["joined"]
               << " segments=" << radio["segments"] << " gateway=" << radio["gw_log"];
    }
    EXPECT_EQ(state.number("device"), c_deviceNumber);
    auto record = ask(*master, "master-last name=DeviceInfo_DM");
    EXPECT_EQ(record.number("src_device"), c_deviceNumber);
    EXPECT_EQ(record.number("src_system"), c_masterSystem);
    // The registration crossed the mesh: the module joined the panel's
    // network and its gateway relayed the device-information records.
    auto radio = ask(*module, "radio-state");
    EXPECT_EQ(radio["joined"], "1");
    EXPECT_NE(radio["gw_log"].find("0097"), std::string::npos) << radio["gw_log"];
    // The radio's record, with the version the module answered.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    std::string records = state["records"];
    while (records.find("50:ZigBee_Radio") == std::string::npos && std::chrono::steady_clock::now() < end)
        records = ask(*master, "net-wait timeout=1000 phase=online")["records"];
    EXPECT_NE(records.find("50:ZigBee_Radio"), std::string::npos) << records;
    EXPECT_EQ(ask(*master, "net-wait timeout=1000 phase=online").number("offline"), 0) << "no record said offline";
    // The application hears the master online as over any link.
    EXPECT_TRUE(waitZevOutput(sysroot, "CommunicationDispatcher::masterOnline", testDeadlineMs(10000))) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// "set zigbee" on the console of a panel with a radio, online through the
// mesh, stores the new network.
TEST_F(ZevMesh, TheConsolesMeshSettingsAreStored)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    const int telnetPort = freeLoopbackTcpPort();
    ASSERT_GT(telnetPort, 0);
    ASSERT_NO_FATAL_FAILURE(startWithTheRadio(deadline, telnetPort));
    ASSERT_TRUE(waitMasterState(
        *master, *zev, [this] { return output(); }, "phase=online", testDeadlineMs(60000))
                    .ok);

    // The console, once it listens, past the examples' passcode.
    std::unique_ptr<TelnetClient> console;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
    while (!console || !console->connected()) {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "no console\n" << output();
        ASSERT_EQ(zev->wait(std::chrono::milliseconds(50)), -1) << "ended early:\n" << output();
        console = std::make_unique<TelnetClient>(telnetPort);
    }
    ASSERT_TRUE(console->waitFor("Enter protected password: ", 10000)) << console->received();
    console->send("1988\r");
    ASSERT_TRUE(console->waitFor("****\r\n>", 10000)) << console->received();
    console->take();
    console->send("set zigbee meshnet3\r");
    ASSERT_TRUE(console->waitFor("Setting the Mesh to meshnet3 with no AES Key", 10000)) << console->received();
    // Stored. The link takes it up too, but the simulated module answers the
    // rejoin as before: the console's own tests see the link told.
    EXPECT_NE(sysroot.read(c_settingsFile).find("<meshExtPanId>meshnet3</meshExtPanId>"), std::string::npos)
        << sysroot.read(c_settingsFile);
    console->send("exit\r");

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
