// The IP transport on a wired link of the test's own (two network
// namespaces and a veth pair), against the master simulator at the far end:
// every connection mode, encrypted registration (also once a wrong password
// is corrected on the live link), the master's address queries, back-off,
// the silence time-out, a master that hangs up, an interface without an
// address and descriptors beyond the select limit.
#include "VorpFakeClock.h"
#include "VorpMasterMessage.h"
#include "VorpNetLink.h"
#include "VorpRecordingListener.h"
#include "VorpTestDevice.h"
#include "VorpTestTransport.h"
#include "VorpTransportLog.h"
#include "support/KvTestUtil.h"
#include "support/LogSink.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"

#include "kv/kvTimeScale.h"
#include "support/Eventually.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpIpTransport.h"
#include "vorp/VorpStack.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Mode = VorpIpTransport::Mode;

struct Credentials {
    const char* user;
    const char* password;
};

// The panel as the manager sets it up: one device (25) on the stack, one
// IP transport "Ethernet" bound to eth0. Credentials come before the device
// goes online and the master's system before the link starts: changed later
// they make it register or search again, and a blink heard in between counts.
struct Panel {
    Panel(int mode, const char* url, const Credentials* credentials = nullptr, uint16_t system = 0)
    {
        link.setInterfaceName("eth0");
        link.SetConnectionMode(mode);
        if (url)
            link.SetMasterURL(url);
        if (system)
            link.setSystemNumber(system);
        link.addListener(&events);
        if (credentials)
            device.SetUserPassword(credentials->user, credentials->password);
        device.addPanelRecord();
        device.addListener(&listener);
        device.setOnline(true);
        device.setStack(&stack);
        stack.addTransport(&link, 50, 0);
        stack.start(-1);
    }
    ~Panel()
    {
        stopAtFullGrace(stack, link);
        device.setStack(nullptr);
    }

    // Waits until the application heard the call.
    bool heard(const std::string& call, int ms)
    {
        return eventually(
            [&] {
                for (const auto& c : listener.take())
                    calls.push_back(c);
                return std::find(calls.begin(), calls.end(), call) != calls.end();
            },
            std::chrono::milliseconds(ms));
    }

    VorpStack stack;
    VorpIpTransport link { "Ethernet" };
    TestDevice device { 25 };
    RecordingListener listener;
    SyncEvents events;
    std::vector<std::string> calls;
};

// Records the waits of the link loop's back-off.
class WatchedTransport : public VorpIpTransport {
public:
    WatchedTransport()
        : VorpIpTransport("Ethernet")
    {
    }
    ~WatchedTransport() override { stop(); }

    std::vector<long> delays()
    {
        std::lock_guard lock(m_mutex);
        return m_delays;
    }

protected:
    void pauseFor(long nominalMs, bool untilConnect) override
    {
        if (!untilConnect) {
            std::lock_guard lock(m_mutex);
            m_delays.push_back(nominalMs);
        }
        VorpIpTransport::pauseFor(nominalMs, untilConnect);
    }

private:
    std::mutex m_mutex;
    std::vector<long> m_delays;
};

// A URL-mode link to the master on eth0 heard by the stack (when there is
// one), made the stack's current link when asked, and started.
void startUrlLink(VorpIpTransport& link, SyncStack* stack = nullptr, bool current = false, bool run = true)
{
    link.setInterfaceName("eth0");
    link.SetConnectionMode(Mode::ModeUrl);
    link.SetMasterURL(VorpNetLink::c_masterAddress);
    if (stack)
        link.addListener(stack);
    if (stack && current)
        link.setDataListener(stack);
    if (run) {
        link.start("tVorpEthernet", -1, 64000);
        link.Connect();
    }
}

class IpLink : public SysRootTest {
protected:
    void SetUp() override
    {
        if (!net.ok())
            GTEST_SKIP() << net.reason();
        master = net.startMaster();
        ASSERT_TRUE(master->running());
        ask("master-reset system=1");
        m_scale = kvTimeScale();
        kvTimeScaleSet(0.01);
    }
    void TearDown() override
    {
        if (master)
            kvTimeScaleSet(m_scale);
    }

    VorpCodecPeer::Answer ask(const std::string& request)
    {
        auto answer = master->ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error;
        return answer;
    }

    void inPanel(const std::function<void()>& fn) { ASSERT_TRUE(net.inPanel(fn)) << "cannot enter the namespace"; }

    // The master online with device 25.
    void expectOnline(Panel& panel)
    {
        auto state = ask("net-wait phase=online timeout=5000");
        EXPECT_EQ(state.number("device"), 25);
        EXPECT_TRUE(panel.heard("online 4", 3000)) << "the device never came online";
    }

    VorpNetLink net;
    std::unique_ptr<VorpCodecPeer> master;
    TestDeadline deadline { std::chrono::milliseconds(30000) };

private:
    double m_scale = 1.0;
};

TEST_F(IpLink, UrlModeRegistersWithTheMasterItIsGiven)
{
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    inPanel([&] {
        Panel panel(Mode::ModeUrl, VorpNetLink::c_masterAddress);
        expectOnline(panel);
        EXPECT_TRUE(panel.events.waitForText(
            VorpTransportEvent::UrlConnect, "URL Connect: Address = 10.77.0.2:1319 for Ethernet", 1000));
        EXPECT_STREQ(panel.link.getMasterIp(), "10.77.0.2");
        EXPECT_EQ(panel.link.getPhyAddress()->address[0], 10);
        EXPECT_EQ(panel.link.getPhyAddress()->address[3], 1);
        ask("net-send cmd=OutputChannelON_MD device=25 port=1 system=1 channel=12");
        EXPECT_TRUE(panel.heard("channel 1 12 on", 3000));
    });
    EXPECT_EQ(sysroot.read("/var/log/VorpIpTransportThread-Ethernet.log").rfind("count=", 0), 0u);
}

TEST_F(IpLink, AutoModeFollowsABlinkToItsSource)
{
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    ask("net-blink dst=239.255.250.251 system=1 src=10.77.0.2 count=0 interval=20");
    inPanel([&] {
        Panel panel(Mode::ModeAuto, nullptr);
        expectOnline(panel);
        EXPECT_TRUE(panel.events.waitForText(VorpTransportEvent::AutoConnect,
            "Auto Connect: (Sys=1) Blink Source Address = 10.77.0.2 for Ethernet", 1000));
        EXPECT_EQ(panel.link.getMasterURL(), "10.77.0.2");
    });
    ask("net-blink-stop");
}

TEST_F(IpLink, AutoModeFollowsOnlyTheConfiguredMastersBlinks)
{
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    ask("net-blink dst=239.255.250.251 system=1 src=10.77.0.3 count=0 interval=10");
    inPanel([&] {
        TransportLog log;
        Panel panel(Mode::ModeAuto, VorpNetLink::c_masterAddress);
        ASSERT_TRUE(log.waitCount("blink from 10.77.0.3 is not the configured master's", 1));
        EXPECT_EQ(ask("net-state").number("accepted"), 0) << "followed a blink of another master";
        ask("net-blink-stop");
        ask("net-blink dst=239.255.250.251 system=1 src=10.77.0.2 count=0 interval=10");
        expectOnline(panel);
        EXPECT_STREQ(panel.link.getMasterIp(), "10.77.0.2");
    });
    ask("net-blink-stop");
}

TEST_F(IpLink, UrlModeAfterAutoModeConnectsToTheConfiguredMaster)
{
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    inPanel([&] {
        TransportLog log;
        Panel panel(Mode::ModeAuto, VorpNetLink::c_masterAddress);
        // The search has begun, with no master found yet.
        ASSERT_TRUE(log.waitCount("starting autoDetect", 1));
        // The manager applies a new mode with the master it had given all along.
        panel.link.SetConnectionMode(Mode::ModeUrl);
        panel.link.SetMasterURL(VorpNetLink::c_masterAddress);
        panel.link.setMasterPort(1319);
        expectOnline(panel);
        EXPECT_TRUE(panel.events.waitForText(
            VorpTransportEvent::UrlConnect, "URL Connect: Address = 10.77.0.2:1319 for Ethernet", 1000));
    });
}

TEST_F(IpLink, AutoModeIgnoresBlinksOfAnotherSystem)
{
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    ask("net-blink dst=239.255.250.251 system=9 src=10.77.0.2 count=0 interval=10");
    inPanel([&] {
        TransportLog log;
        Panel panel(Mode::ModeAuto, nullptr, nullptr, 1);
        // A second blink read: the first was weighed and not followed.
        ASSERT_TRUE(log.waitCount("blink from system 9", 2));
        EXPECT_EQ(ask("net-state").number("accepted"), 0);
        ask("net-blink-stop");
        ask("net-blink dst=239.255.250.251 system=1 src=10.77.0.2 count=0 interval=10");
        expectOnline(panel);
    });
    ask("net-blink-stop");
}

TEST_F(IpLink, ListenModeTakesTheMasterThatConnects)
{
    inPanel([&] {
        Panel panel(Mode::ModeListen, nullptr);
        ask("net-tcp-connect host=10.77.0.1 port=1319 timeout=3000");
        expectOnline(panel);
        EXPECT_TRUE(panel.events.waitForText(
            VorpTransportEvent::ListenConnect, "Listen Connect Successful: Address = 10.77.0.2 for Ethernet", 1000));
    });
}

TEST_F(IpLink, UrlUdpModeAcknowledgesEveryMessageAndHearsOnlyItsMaster)
{
    ask("net-udp addr=0.0.0.0 port=1319 iface=10.77.0.2");
    inPanel([&] {
        Panel panel(Mode::ModeUrlUdp, VorpNetLink::c_masterAddress);
        expectOnline(panel);
        EXPECT_TRUE(panel.events.waitForText(
            VorpTransportEvent::UrlUdpConnect, "URL UDP Connect: UDP Socket open for Ethernet", 1000));
        ask("net-send cmd=OutputChannelON_MD flags=16 device=25 port=1 system=1 channel=5");
        EXPECT_TRUE(panel.heard("channel 1 5 on", 3000));
        ask("net-wait log=tx:OutputChannelON_MD,rx:Acknowledge timeout=3000");
        // A ping to nobody in particular is the panel's first device's.
        ask("net-send cmd=PingRequest_MD dst_system=0 dst_device=0 dst_port=0");
        ask("net-wait log=rx:PingResponse_DM timeout=3000");
        ask("net-send cmd=OutputChannelON_MD device=25 port=1 system=1 channel=6 src=10.77.0.3 dst=10.77.0.1");
        ask("net-send cmd=OutputChannelON_MD device=25 port=1 system=1 channel=7 src=10.77.0.2 dst=10.77.0.1");
        EXPECT_TRUE(panel.heard("channel 1 7 on", 3000));
        EXPECT_EQ(std::count(panel.calls.begin(), panel.calls.end(), "channel 1 6 on"), 0)
            << "a datagram from another address was taken";
    });
}

TEST_F(IpLink, DiscoveryModeIsFoundBoundAndUnbound)
{
    ask("net-udp addr=0.0.0.0 port=1319 iface=10.77.0.2");
    inPanel([&] {
        Panel panel(Mode::ModeRqt, nullptr);
        auto seen = ask("net-wait announcements=1 timeout=5000");
        EXPECT_EQ(seen.number("ann_state"), 1);
        EXPECT_EQ(seen.number("ann_device"), 25);
        EXPECT_EQ(seen["ann_own"], "0a4d0001");
        ask("net-bind dst=10.77.0.1 device=25 system=1 addr_type=4 addr=0a4d00020527");
        expectOnline(panel);
        EXPECT_TRUE(panel.events.waitForText(VorpTransportEvent::UrlUdpConnect,
            "RQT Connect: Received bind message (Sys = 1) IP address: 10.77.0.2", 1000));
        EXPECT_EQ(panel.link.getDiscoveryState(), VorpRQTTransport::Bound);

        const long before = ask("net-state").number("announcements");
        ask("net-bind dst=10.77.0.1 device=25 system=1 addr_type=0 addr=-");
        EXPECT_TRUE(panel.events.waitFor(VorpTransportEvent::Connection, VorpTransportEvent::Disconnected, 3000));
        // Connected again, the panel knows its master: it announces state 0.
        auto again = ask("net-wait announcements=" + std::to_string(before + 2) + " timeout=5000");
        EXPECT_EQ(again.number("ann_state"), 0);
        EXPECT_EQ(again["ann_master"], "0a4d00020527");
    });
}

TEST_F(IpLink, DiscoveryUnbindWhileDiscoveringGoesOnAnnouncing)
{
    ask("net-udp addr=0.0.0.0 port=1319 iface=10.77.0.2");
    inPanel([&] {
        TransportLog log;
        Panel panel(Mode::ModeRqt, nullptr);
        ask("net-wait announcements=1 timeout=5000");
        // A stray unbind before any master bound the panel; the real bind
        // comes once the stray one has had time to act.
        ask("net-bind dst=10.77.0.1 device=25 system=1 addr_type=1 addr=00");
        ASSERT_TRUE(log.waitCount("Receive RQTBindDevice", 1)) << "the unbind was not heard";
        // A later pass of the loop: the one that took the unbind is over.
        ASSERT_TRUE(log.waitCount("Loop start", log.count("Loop start") + 1));
        EXPECT_EQ(panel.link.getDiscoveryState(), VorpRQTTransport::NoMaster);
        ask("net-bind dst=10.77.0.1 device=25 system=1 addr_type=4 addr=0a4d00020527");
        expectOnline(panel);
        EXPECT_EQ(panel.link.getDiscoveryState(), VorpRQTTransport::Bound);
    });
}

TEST_F(IpLink, DiscoveryForgetsABoundMasterThatNeverAnswers)
{
    ask("net-udp addr=0.0.0.0 port=1319 iface=10.77.0.2");
    inPanel([&] {
        FakeClock clock(1000000);
        TransportLog log;
        Panel panel(Mode::ModeRqt, nullptr);
        ask("net-wait announcements=1 timeout=5000");
        // Bound to an address where no master answers.
        ask("net-bind dst=10.77.0.1 device=25 system=1 addr_type=6 addr=0a4d00630527112233445566");
        ASSERT_TRUE(panel.events.waitFor(VorpTransportEvent::Connection, VorpTransportEvent::Connected, 3000));
        // The real master's bind is not heard while the panel is bound.
        const char* ignored = "datagram from 10.77.0.2 ignored";
        const std::size_t ignoredBefore = log.count(ignored);
        ask("net-bind dst=10.77.0.1 device=25 system=1 addr_type=4 addr=0a4d00020527");
        ASSERT_TRUE(log.waitCount(ignored, ignoredBefore + 1)) << "the second bind was not read";
        EXPECT_EQ(panel.link.getDiscoveryState(), VorpRQTTransport::Bound);
        EXPECT_STREQ(panel.link.getMasterIp(), "10.77.0.99");
        EXPECT_NE(ask("net-state")["phase"], "online");
        const long before = ask("net-state").number("announcements");
        clock.advance(30001);
        auto again = ask("net-wait announcements=" + std::to_string(before + 1) + " timeout=5000");
        EXPECT_EQ(again.number("ann_state"), 1) << "the silent master is still known";
        ask("net-bind dst=10.77.0.1 device=25 system=1 addr_type=4 addr=0a4d00020527");
        expectOnline(panel);
        EXPECT_TRUE(panel.events.waitForText(VorpTransportEvent::UrlUdpConnect,
            "RQT Connect: Received bind message (Sys = 1) IP address: 10.77.0.2", 1000));
    });
}

struct CipherRow {
    const char* name;
    int cipher;
};

class EncryptedLink : public IpLink, public ::testing::WithParamInterface<CipherRow> { };

TEST_P(EncryptedLink, RegistersAuthenticatedAndCiphered)
{
    ask("master-reset system=1 user=" + VorpCodecPeer::hex(std::string("admin"))
        + " password=" + VorpCodecPeer::hex(std::string("secret")) + " cipher=" + std::to_string(GetParam().cipher));
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    inPanel([&] {
        const Credentials credentials { "admin", "secret" };
        Panel panel(Mode::ModeUrl, VorpNetLink::c_masterAddress, &credentials);
        expectOnline(panel);
        auto state = ask("net-state");
        EXPECT_EQ(state.number("authenticated"), 1);
        // One registration, one challenge: nothing of the panel's can cross
        // the master's result in the clear.
        EXPECT_EQ(state.number("plain_crossed"), 0) << state["log"];
        EXPECT_EQ(state.number("plain_dropped"), 0) << state["log"];
        EXPECT_GE(state.number("encrypted_rx"), GetParam().cipher ? 1 : 0);
        EXPECT_TRUE(panel.events.waitFor(VorpTransportEvent::AuthenticationResult, GetParam().cipher ? 2 : 1, 1000));
        ask("net-send cmd=OutputChannelON_MD device=25 port=1 system=1 channel=3");
        EXPECT_TRUE(panel.heard("channel 1 3 on", 3000));
    });
}

INSTANTIATE_TEST_SUITE_P(Ciphers, EncryptedLink,
    ::testing::Values(CipherRow { "Clear", 0 }, CipherRow { "Arc4", 1 }, CipherRow { "ExtendedArc4", 2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IpLink, WrongPasswordIsReportedAndNeverRegisters)
{
    ask("master-reset system=1 refuse=1 user=" + VorpCodecPeer::hex(std::string("admin"))
        + " password=" + VorpCodecPeer::hex(std::string("secret")));
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    inPanel([&] {
        const Credentials credentials { "admin", "wrong" };
        Panel panel(Mode::ModeUrl, VorpNetLink::c_masterAddress, &credentials);
        EXPECT_TRUE(panel.events.waitFor(VorpTransportEvent::AuthenticationResult, 4, 3000));
        EXPECT_EQ(ask("net-state")["phase"], "idle");
    });
}

TEST_F(IpLink, PasswordCorrectedOnTheLinkRegistersCiphered)
{
    ask("master-reset system=1 cipher=2 user=" + VorpCodecPeer::hex(std::string("admin"))
        + " password=" + VorpCodecPeer::hex(std::string("secret")));
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    inPanel([&] {
        const Credentials wrong { "admin", "wrong" };
        Panel panel(Mode::ModeUrl, VorpNetLink::c_masterAddress, &wrong);
        ASSERT_TRUE(panel.events.waitFor(VorpTransportEvent::AuthenticationResult, 3, 3000));
        panel.device.SetUserPassword("admin", "secret");
        expectOnline(panel);
        auto state = ask("net-state");
        EXPECT_EQ(state.number("registrations"), 1);
        EXPECT_EQ(state.number("plain_crossed"), 0) << state["log"];
        EXPECT_EQ(state.number("plain_dropped"), 0) << state["log"];
        EXPECT_GE(state.number("encrypted_rx"), 1);
        ask("net-send cmd=OutputChannelON_MD device=25 port=1 system=1 channel=4");
        EXPECT_TRUE(panel.heard("channel 1 4 on", 3000));
    });
}

TEST_F(IpLink, IpAndDnsQueriesAreAnsweredFromTheConfigurationFiles)
{
    sysroot.write("/etc/sysconfig/network-scripts/ifcfg-eth0", "DEVICE=eth0\nBOOTPROTO=dhcp\n");
    sysroot.write("/etc/resolv.conf", "search panel.test\nnameserver 10.77.0.53\nnameserver 10.77.0.54\n");
    sysroot.write("/proc/net/route",
        "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\tFE004D0A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    inPanel([&] {
        ASSERT_EQ(sethostname("zevpanel", 8), 0) << "the namespace's own host name";
        Panel panel(Mode::ModeUrl, VorpNetLink::c_masterAddress);
        expectOnline(panel);
        ask("net-send cmd=IpAddressQuery_MD id=16");
        ask("net-wait log=rx:IpAddressAnswer_DM timeout=3000");
        auto ip = ask("master-last name=IpAddressAnswer_DM");
        EXPECT_EQ(ip.number("id"), 17);
        EXPECT_EQ(ip.number("dst_device"), 0);
        EXPECT_EQ(ip.number("src_device"), 25);
        EXPECT_EQ(ip.number("dhcp"), 1);
        EXPECT_EQ(ip["host"], VorpCodecPeer::hex(std::string("zevpanel")));
        EXPECT_EQ(ip["ip"], VorpCodecPeer::hex(std::string("10.77.0.1")));
        EXPECT_EQ(ip["mask"], VorpCodecPeer::hex(std::string("255.255.255.0")));
        EXPECT_EQ(ip["gateway"], VorpCodecPeer::hex(std::string("10.77.0.254")));
        ask("net-send cmd=DnsQuery_MD id=40");
        ask("net-wait log=rx:DnsAnswer_DM timeout=3000");
        auto dns = ask("master-last name=DnsAnswer_DM");
        EXPECT_EQ(dns.number("id"), 41);
        EXPECT_EQ(dns["domain"], VorpCodecPeer::hex(std::string("panel.test")));
        EXPECT_EQ(dns["dns1"], VorpCodecPeer::hex(std::string("10.77.0.53")));
        EXPECT_EQ(dns["dns2"], VorpCodecPeer::hex(std::string("10.77.0.54")));
        EXPECT_EQ(dns["dns3"], "");
    });
}

TEST_F(IpLink, FailedAttemptsBackOffTwoThenFourThenEightSeconds)
{
    inPanel([&] {
        WatchedTransport link;
        startUrlLink(link);
        eventually([&] { return link.delays().size() >= 22; }, std::chrono::seconds(10), std::chrono::milliseconds(5));
        std::vector<long> delays = link.delays();
        ASSERT_GE(delays.size(), 22u);
        delays.resize(22);
        std::vector<long> expected(10, 2000);
        expected.insert(expected.end(), 9, 4000);
        expected.insert(expected.end(), 3, 8000);
        EXPECT_EQ(delays, expected);

        link.Disconnect();
        link.Connect();
        const size_t seen = link.delays().size();
        eventually(
            [&] { return link.delays().size() >= seen + 2; }, std::chrono::seconds(10), std::chrono::milliseconds(5));
        ASSERT_GE(link.delays().size(), seen + 2);
        EXPECT_EQ(link.delays().back(), 2000) << "a Disconnect starts the back-off again";
        stopAtFullGrace(link);
    });
}

TEST_F(IpLink, ThirtySecondsOfSilenceDropTheMaster)
{
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    inPanel([&] {
        FakeClock clock(1000000);
        TransportLog log;
        SyncStack stack;
        VorpIpTransport link("Ethernet");
        startUrlLink(link, &stack, true);
        ASSERT_TRUE(stack.events.waitFor(VorpTransportEvent::Connection, VorpTransportEvent::Connected, 3000));
        clock.advance(29999);
        // Two turns of the loop begun since: the first has weighed the
        // silence at the new time.
        ASSERT_TRUE(log.waitCount("Getting Data", log.count("Getting Data") + 2));
        EXPECT_EQ(stack.events.count(VorpTransportEvent::Connection, VorpTransportEvent::Disconnected), 0);
        clock.advance(2);
        EXPECT_TRUE(stack.events.waitForText(
            VorpTransportEvent::SocketClosure, "VORP IP closing connection, TCP socket closed for Ethernet", 3000));
        EXPECT_TRUE(stack.events.waitFor(VorpTransportEvent::Connection, VorpTransportEvent::Disconnected, 3000));
        ask("net-wait accepted=2 timeout=3000");
        stopAtFullGrace(link);
    });
}

TEST_F(IpLink, MasterHangingUpIsNoticedAndTheLinkComesBack)
{
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    inPanel([&] {
        Panel panel(Mode::ModeUrl, VorpNetLink::c_masterAddress);
        expectOnline(panel);
        ask("net-close");
        EXPECT_TRUE(panel.events.waitForText(
            VorpTransportEvent::SocketClosure, "VORP IP closing connection, TCP socket closed for Ethernet", 3000));
        ask("net-wait accepted=2 registrations=2 phase=online timeout=5000");
    });
}

TEST_F(IpLink, SendWhileTheMasterIsGoneFailsQuietly)
{
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    inPanel([&] {
        // No thread of its own: nothing reconnects behind the test's back.
        VorpIpTransport link("Ethernet");
        startUrlLink(link, nullptr, false, false);
        std::vector<uint8_t> frame = frameOf(masterMessage(VorpCommand::PingResponse_DM));
        EXPECT_LT(link.Transmit(frame.data(), int(frame.size()), nullptr), 0) << "sent without a socket";
        link.Connect();
        ASSERT_EQ(link.makeConnection(), 0);
        ask("net-wait accepted=1 timeout=3000");
        EXPECT_GT(link.Transmit(frame.data(), int(frame.size()), nullptr), 0);
        ask("net-close");
        // Writes into a connection the master has closed: no SIGPIPE, only failure.
        int result = 0;
        for (int i = 0; i < 1000 && result >= 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            result = link.Transmit(frame.data(), int(frame.size()), nullptr);
        }
        EXPECT_LT(result, 0);
        link.breakConnection();
    });
}

TEST(IpLinkAddress, InterfaceWithoutAnAddressWaitsForOne)
{
    VorpNetLink net(false);
    if (!net.ok())
        GTEST_SKIP() << net.reason();
    TempSysRoot sysroot;
    TestDeadline deadline(std::chrono::milliseconds(20000));
    auto master = net.startMaster();
    ASSERT_TRUE(master->ask("net-tcp-listen addr=0.0.0.0 port=1319").ok);
    const double scale = kvTimeScale();
    kvTimeScaleSet(0.01);
    ASSERT_TRUE(net.inPanel([&] {
        TransportLog log;
        SyncStack stack;
        VorpIpTransport link("Ethernet");
        startUrlLink(link, &stack);
        EXPECT_TRUE(log.waitCount("interface not ready for eth0", 1)) << "no attempt was made";
        EXPECT_FALSE(link.isInterfaceUp());
        EXPECT_EQ(master->ask("net-state").number("accepted"), 0);
        ASSERT_TRUE(net.addPanelAddress());
        EXPECT_TRUE(stack.events.waitFor(VorpTransportEvent::Connection, VorpTransportEvent::Connected, 5000));
        stopAtFullGrace(link);
    }));
    kvTimeScaleSet(scale);
}

TEST_F(IpLink, DescriptorsBeyondTheSelectLimitWork)
{
    rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < 1200)
        GTEST_SKIP() << "the descriptor limit is " << limit.rlim_max;
    const rlimit raised { std::max<rlim_t>(limit.rlim_cur, 1200), limit.rlim_max };
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    std::vector<int> filler;
    for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0 && fd < 1100;
         fd = open("/dev/null", O_RDONLY | O_CLOEXEC))
        filler.push_back(fd);
    ask("net-tcp-listen addr=0.0.0.0 port=1319");
    inPanel([&] {
        Panel panel(Mode::ModeUrl, VorpNetLink::c_masterAddress);
        expectOnline(panel);
        ask("net-send cmd=OutputChannelON_MD device=25 port=1 system=1 channel=2");
        EXPECT_TRUE(panel.heard("channel 1 2 on", 3000));
    });
    for (int fd : filler)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace
