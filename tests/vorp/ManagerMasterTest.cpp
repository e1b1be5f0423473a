// The whole control link as the platform starts it (manager, device, stack,
// router, the Ethernet transport in URL mode) against the master simulator:
// on loopback, and across a veth link whose panel end is eth0. The master
// sees the device and port records; channel and level traffic goes through
// the router both ways; the online and offline edges reach the panel.
#include "VorpNetLink.h"
#include "VorpPanelTestServices.h"
#include "VorpTestTransport.h"
#include "VorpTransportLog.h"
#include "support/LoopbackPort.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"

#include "kv/kvTimeScale.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpIpTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

VorpPlatformRecord record(uint8_t objectId, uint16_t deviceId, const char* name, const char* version)
{
    VorpPlatformRecord r;
    r.objectId = objectId;
    r.manufacturerId = 1;
    r.deviceId = deviceId;
    r.name = name;
    r.version = version;
    r.manufacturer = "QEL LLC";
    return r;
}

// The panel as the platform sets it up: two ports, a project with channel
// 300 on port 2 and a level 9 with parameters on port 1, two platform
// records, the demo's connection settings.
struct Panel {
    Panel(const std::string& interfaceName, const std::string& masterIp, uint16_t masterPort)
    {
        services.wired = interfaceName;
        services.ports = 2;
        services.channelDispatcher.setPortCount(2);
        services.channelDispatcher.setChannelCount(2, 300);
        services.channelDispatcher.registerElement(&element, 2, 300);
        services.levelDispatcher.setLevelCount(1, 9);
        const uint32_t params[9] = { 0, 100 };
        services.levelDispatcher.registerLevel(&element, 1, 9, 2, params);
        VorpPlatformRecord panel = record(0, 0x0123, "Panel", "1.2.3");
        std::copy_n("SN0042", 6, panel.serialNumber);
        services.records
            = { { panel, true }, { VorpPlatformRecord(), false }, { record(2, 0x0124, "Kernel", "6.1"), true } };
        LocalInfo& settings = services.localInfo;
        settings.setMasterMode(VorpIpTransport::ModeUrl);
        settings.setMasterIp(GfString(masterIp.c_str()));
        settings.setMasterPort(masterPort);
        settings.setMasterSystem(1);
        settings.setDeviceNumber(10001, false);
        manager = std::make_unique<VORPManager>(services);
    }
    ~Panel()
    {
        // Threads stop with their full grace, whatever scale the test ran at.
        const double scale = kvTimeScale();
        kvTimeScaleSet(1.0);
        manager.reset();
        kvTimeScaleSet(scale);
    }

    TestPanelServices services;
    CallLog elementLog;
    ElementRecorder element { elementLog };
    std::unique_ptr<VORPManager> manager;
};

class ManagerMaster : public SysRootTest {
protected:
    void SetUp() override
    {
        m_scale = kvTimeScale();
        kvTimeScaleSet(0.01);
    }
    void TearDown() override { kvTimeScaleSet(m_scale); }

    VorpCodecPeer::Answer ask(const std::string& request)
    {
        auto answer = master->ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error;
        return answer;
    }

    // Registration, records, traffic both ways and the edges.
    void exercise(Panel& panel)
    {
        ASSERT_TRUE(panel.manager->startCommunication(VORPManager::EthernetBit));
        auto state = ask("net-wait phase=online timeout=" + std::to_string(testDeadlineMs(8000)));
        EXPECT_EQ(state.number("device"), 10001);
        // One registration: the first record goes out once per connection.
        EXPECT_EQ(ask("master-state").number("registrations"), 1);
        EXPECT_EQ(state["records"], "0:Panel,2:Kernel");
        const std::string params = state["params"];
        for (const char* expected : { "PortCount_DM:count=2", "StringSize_DM:port=0/size=1024",
                 "CommandSize_DM:port=0/size=1024", "ChannelCount_DM:port=2/count=300", "LevelCount_DM:port=1/count=9",
                 "LevelType_DM:port=1/level=9/types=1011202140414f8f" })
            EXPECT_NE(params.find(expected), std::string::npos) << expected << " missing from " << params;
        EXPECT_TRUE(panel.services.log.waitFor("com online", testDeadlineMs(3000)));
        EXPECT_TRUE(panel.services.log.waitFor("com address 1 10001", testDeadlineMs(1000)));
        EXPECT_EQ(panel.services.log.starting("eventlog 32").size(), 1u) << "no URL connect in the event log";

        ask("net-send cmd=OutputChannelON_MD device=10001 port=2 system=1 channel=300");
        EXPECT_TRUE(panel.elementLog.waitFor("channel 2 300 1", testDeadlineMs(3000)));
        ask("net-send cmd=LevelValue_MD device=10001 port=1 system=1 level=9 value_type=32 value=700");
        EXPECT_TRUE(panel.elementLog.waitFor("level 1 9 UInt=700", testDeadlineMs(3000)));

        panel.services.channelDispatcher.sendChannel(1, 4, 1, nullptr);
        ask("net-wait log=rx:InputChannelON_DM timeout=" + std::to_string(testDeadlineMs(3000)));
        auto channel = ask("master-last name=InputChannelON_DM");
        EXPECT_EQ(channel.number("port"), 1);
        EXPECT_EQ(channel.number("channel"), 4);
        nVariant value;
        value.setUInt(512);
        panel.services.levelDispatcher.sendLevel(1, 9, &value, nullptr);
        ask("net-wait log=rx:LevelValue_DM timeout=" + std::to_string(testDeadlineMs(3000)));
        auto level = ask("master-last name=LevelValue_DM");
        EXPECT_EQ(level.number("level"), 9);
        EXPECT_EQ(level.number("value"), 512);

        // The master hangs up: offline once; the link comes back by itself.
        panel.services.log.take();
        ask("net-close");
        EXPECT_TRUE(panel.services.log.waitFor("com offline", testDeadlineMs(5000)));
        EXPECT_TRUE(panel.services.log.waitFor("com online", testDeadlineMs(8000))) << "the link did not come back";
        const auto calls = panel.services.log.take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "com offline"), 1);
        ask("net-wait phase=online timeout=" + std::to_string(testDeadlineMs(8000)));
        EXPECT_EQ(ask("master-state").number("registrations"), 2);
    }

    std::unique_ptr<VorpCodecPeer> master;

private:
    double m_scale = 1.0;
};

TEST_F(ManagerMaster, RegistersOnLoopback)
{
    TestDeadline deadline(std::chrono::milliseconds(60000));
    master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
    ASSERT_TRUE(master->running());
    const uint16_t port = freeLoopbackTcpPort();
    ASSERT_NE(port, 0);
    ask("master-reset system=1 assign=10");
    ask("net-tcp-listen addr=127.0.0.1 port=" + std::to_string(port));
    Panel panel("lo", "127.0.0.1", port);
    exercise(panel);
}

// The master's address and port, applied again unchanged, keep the link;
// when the master moves to another address and port, both given at once,
// the link leaves the old master and makes one connection attempt, to the
// new address and port.
TEST_F(ManagerMaster, TheLinkFollowsTheMastersAddressAndPortInOneAttempt)
{
    TestDeadline deadline(std::chrono::milliseconds(60000));
    master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
    ASSERT_TRUE(master->running());
    const uint16_t port = freeLoopbackTcpPort();
    const uint16_t moved = freeLoopbackTcpPort();
    ASSERT_NE(port, 0);
    ASSERT_NE(moved, 0);
    ask("master-reset system=1 assign=10");
    ask("net-tcp-listen addr=127.0.0.1 port=" + std::to_string(port));
    ask("net-tcp-listen addr=127.0.0.2 port=" + std::to_string(moved));
    Panel panel("lo", "127.0.0.1", port);
    TransportLog log;
    ASSERT_TRUE(panel.manager->startCommunication(VORPManager::EthernetBit));
    ask("net-wait phase=online timeout=" + std::to_string(testDeadlineMs(8000)));
    ASSERT_TRUE(panel.services.log.waitFor("com online", testDeadlineMs(3000)));

    const std::size_t passes = log.count("Loop start");
    panel.manager->updateTransportSettings(VORPManager::EthernetBit);
    // Two turns of the link's loop later, a break it was asked for is done.
    ASSERT_TRUE(log.waitCount("Loop start", passes + 2));
    EXPECT_EQ(log.count("Calling breakConnection"), 0u) << "the unchanged master was left";

    panel.services.log.take();
    const std::size_t attempts = log.count("ConnectAttempts:");
    panel.services.localInfo.setMasterIp(GfString("127.0.0.2"));
    panel.services.localInfo.setMasterPort(moved);
    panel.manager->updateTransportSettings(VORPManager::EthernetBit);
    ask("net-wait registrations=2 timeout=" + std::to_string(testDeadlineMs(8000)));
    ASSERT_TRUE(panel.services.log.waitFor("com online", testDeadlineMs(3000)));
    EXPECT_EQ(log.count("ConnectAttempts:"), attempts + 1);
    EXPECT_EQ(panel.services.log.starting("eventlog 32"),
        std::vector<std::string> {
            "eventlog 32 URL Connect: Address = 127.0.0.2:" + std::to_string(moved) + " for Ethernet" });
    EXPECT_EQ(ask("net-state").number("accepted"), 2);
}

TEST_F(ManagerMaster, RegistersAcrossTheWiredLink)
{
    VorpNetLink net;
    if (!net.ok())
        GTEST_SKIP() << net.reason();
    TestDeadline deadline(std::chrono::milliseconds(60000));
    master = net.startMaster();
    ASSERT_TRUE(master->running());
    ask("master-reset system=1 assign=10");
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    ASSERT_TRUE(net.inPanel([&] {
        Panel panel("eth0", VorpNetLink::c_masterAddress, 1319);
        exercise(panel);
        EXPECT_STREQ(panel.manager->getCurrentTransportName(), "Ethernet");
    })) << "cannot enter the namespace";
}

} // namespace
