// The master scanner: blink datagrams read from bytes, and the scanner's
// thread on a real UDP port beside a socket that holds the port as the IP
// transport does, on loopback and across the wired link.
#include "VorpNetLink.h"
#include "VorpPanelTestServices.h"
#include "VorpTestTransport.h"
#include "support/LogSink.h"
#include "support/StartedThreadLine.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"

#include "kv/KvUniqueFd.h"
#include "kv/kvTimeScale.h"
#include "vorp/ScanEvent.h"
#include "vorp/VorpBlink.h"
#include "vorp/VorpIpTransport.h"
#include "vorp/VorpScanner.h"
#include "vorp/VorpStack.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A blink frame as a master sends it: 22 header bytes, the status byte at
// 23, the time, and with bit 0x20 the extended information.
std::vector<uint8_t> blink(uint8_t status, uint16_t system, const std::vector<uint8_t>& extended = {},
    uint8_t protocol = 2, uint16_t command = 0x0502)
{
    std::vector<uint8_t> frame(32 + extended.size(), 0);
    frame[0] = protocol;
    frame[11] = uint8_t(system >> 8);
    frame[12] = uint8_t(system);
    frame[20] = uint8_t(command >> 8);
    frame[21] = uint8_t(command);
    frame[23] = status;
    std::copy(extended.begin(), extended.end(), frame.begin() + 32);
    return frame;
}

std::vector<uint8_t> bytesOf(const std::string& text, bool nul = true)
{
    std::vector<uint8_t> out(text.begin(), text.end());
    if (nul)
        out.push_back(0);
    return out;
}

std::vector<uint8_t> extended(
    const std::string& text, std::vector<uint8_t> mac, const std::string& host, const std::string& model)
{
    std::vector<uint8_t> out { 0, 0 };
    for (auto part : { bytesOf(text), std::vector<uint8_t> { 0, 0 }, mac, bytesOf(host), bytesOf(model) })
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

const std::vector<uint8_t> c_mac { 0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC };

struct BlinkCase {
    const char* name;
    std::vector<uint8_t> datagram;
    bool knownOnly;
    bool posted;
    std::string mac;
    std::string host;
    std::string model;
};

class BlinkDatagram : public ::testing::TestWithParam<BlinkCase> { };

TEST_P(BlinkDatagram, PostsWhatTheScanListNeeds)
{
    const auto& c = GetParam();
    TestPanelServices services;
    VorpScanner scanner(services);
    scanner.setKnownOnly(c.knownOnly);
    scanner.handleDatagram(c.datagram.data(), c.datagram.size(), inet_addr("192.168.7.9"));
    const auto events = services.posted<ScanEvent>();
    ASSERT_EQ(events.size(), c.posted ? 1u : 0u);
    if (!c.posted)
        return;
    const ScanEvent& e = *events[0];
    EXPECT_EQ(e.getStatus(), uint32_t(ScanEvent::ScanStatusMasterFound));
    EXPECT_EQ(e.getSystemNumber(), 0x0102);
    EXPECT_EQ(e.getIp(), "192.168.7.9");
    EXPECT_EQ(e.getMac(), c.mac);
    EXPECT_EQ(e.getHost(), c.host);
    EXPECT_EQ(e.getModel(), c.model);
    EXPECT_EQ(e.getExtendedType(), uint32_t(ExtendedEvent::ScanEvent));
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Scanner, BlinkDatagram,
    ::testing::Values(BlinkCase { "PlainBlinkIgnoredWhileKnownOnly", blink(0, 0x0102), true, false, "", "", "" },
        BlinkCase { "PlainBlinkPostedOtherwise", blink(0, 0x0102), false, true, "Unknown", "Unknown", "Unknown" },
        BlinkCase { "ExtendedBlink", blink(0x20, 0x0102, extended("", c_mac, "hostA", "modelB")), true, true,
            "00:11:22:AA:BB:CC", "hostA", "modelB" },
        BlinkCase { "ExtendedAfterAText", blink(0x21, 0x0102, extended("NI-700", c_mac, "h", "m")), true, true,
            "00:11:22:AA:BB:CC", "h", "m" },
        BlinkCase { "CutInTheMac", cut(blink(0x20, 0x0102, extended("", c_mac, "h", "m")), 40), true, true, "Unknown",
            "Unknown", "Unknown" },
        BlinkCase { "HostWithoutItsEnd", cut(blink(0x20, 0x0102, extended("", c_mac, "hostA", "m")), 46), true, true,
            "00:11:22:AA:BB:CC", "Unknown", "Unknown" },
        BlinkCase { "LongHostIsCut", blink(0x20, 0x0102, extended("", c_mac, std::string(140, 'h'), "m")), true, true,
            "00:11:22:AA:BB:CC", std::string(127, 'h'), "m" },
        BlinkCase { "TextWithoutItsEnd", blink(0x20, 0x0102, bytesOf(std::string("\0\0abc", 5), false)), true, true,
            "Unknown", "Unknown", "Unknown" },
        BlinkCase { "ProtocolThreeIsNoBlink", blink(0x20, 0x0102, {}, 3), false, false, "", "", "" },
        BlinkCase { "OtherCommandIsNoBlink", blink(0, 0x0102, {}, 2, 0x0501), false, false, "", "", "" },
        BlinkCase { "TwentyBytesAreDropped", cut(blink(0, 0x0102), 20), false, false, "", "", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scanner, StopWithoutARunReturnsAtOnce)
{
    TestPanelServices services;
    VorpScanner scanner(services);
    scanner.stop();
    EXPECT_FALSE(scanner.hasThread());
}

// A UDP port free now, and a socket holding it as the transport holds 1319.
KvUniqueFd holdUdpPort(uint16_t& port, bool reuse)
{
    KvUniqueFd fd(::socket(AF_INET, SOCK_DGRAM, 0));
    const int on = 1;
    if (reuse)
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return KvUniqueFd();
    port = ntohs(address.sin_port);
    return fd;
}

class ScannerLink : public SysRootTest { };

TEST_F(ScannerLink, ListensBesideTheTransportsSocketAndPostsBlinks)
{
    TestDeadline deadline(std::chrono::milliseconds(30000));
    uint16_t port = 0;
    KvUniqueFd transport = holdUdpPort(port, true);
    ASSERT_TRUE(transport.valid());
    TestPanelServices services;
    services.localInfo.setMasterPort(port);
    VorpScanner scanner(services);
    Logger::Instance()->Enable("vorp");
    LogSink lines;
    lines.attach(kvLogGetLogger("zev.vorp"));
    scanner.start();
    scanner.start();
    ASSERT_TRUE(scanner.hasThread());
    EXPECT_EQ(startedThreadsName(lines.lines(), VorpScanner::c_threadName),
        std::string(VorpScanner::c_threadName).substr(0, 15));
    // The transport's socket goes, so the datagram is the scanner's alone.
    transport.reset();
    VorpCodecPeer master(VORP_MASTER);
    ASSERT_TRUE(master.running());
    const auto sent
        = master.ask("net-blink dst=127.0.0.1 port=" + std::to_string(port) + " system=7 count=1 mac=001122aabbcc host="
            + VorpCodecPeer::hex(std::string("hostA")) + " model=" + VorpCodecPeer::hex(std::string("modelB")));
    lines.detach(kvLogGetLogger("zev.vorp"));
    ASSERT_TRUE(sent.ok) << sent.error;
    ASSERT_TRUE(services.log.waitFor("event", testDeadlineMs(5000))) << "no blink posted";
    EXPECT_TRUE(scanner.isRunning());
    scanner.stop();
    EXPECT_FALSE(scanner.hasThread());
    const auto events = services.posted<ScanEvent>();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->getSystemNumber(), 7);
    EXPECT_EQ(events[0]->getIp(), "127.0.0.1");
    EXPECT_EQ(events[0]->getMac(), "00:11:22:AA:BB:CC");
    EXPECT_EQ(events[0]->getHost(), "hostA");
    EXPECT_EQ(events[0]->getModel(), "modelB");
}

TEST_F(ScannerLink, APortHeldWithoutSharingEndsTheRun)
{
    uint16_t port = 0;
    KvUniqueFd holder = holdUdpPort(port, false);
    ASSERT_TRUE(holder.valid());
    TestPanelServices services;
    services.localInfo.setMasterPort(port);
    VorpScanner scanner(services);
    scanner.start();
    EXPECT_TRUE(eventually([&] { return !scanner.isRunning(); }, std::chrono::milliseconds(3000)));
    scanner.stop();
    EXPECT_FALSE(scanner.hasThread());
}

// The real transport in auto mode holds 1319 on eth0 and follows the
// master's blinks; the scanner beside it hears the same blinks.
TEST_F(ScannerLink, HearsTheGroupsBlinksWhileTheTransportHolds1319)
{
    VorpNetLink net;
    if (!net.ok())
        GTEST_SKIP() << net.reason();
    TestDeadline deadline(std::chrono::milliseconds(30000));
    auto master = net.startMaster();
    ASSERT_TRUE(master->running());
    const double scale = kvTimeScale();
    kvTimeScaleSet(0.01);
    ASSERT_TRUE(master->ask("master-reset system=1").ok);
    ASSERT_TRUE(master->ask("net-tcp-listen addr=0.0.0.0 port=1319").ok);
    ASSERT_TRUE(net.inPanel([&] {
        TestPanelServices services;
        services.wired = "eth0";
        VorpStack stack;
        VorpIpTransport link("Ethernet");
        link.setInterfaceName("eth0");
        link.SetConnectionMode(VorpIpTransport::ModeAuto);
        link.setSystemNumber(1);
        stack.addTransport(&link, 50, 0);
        stack.start(-1);
        VorpScanner scanner(services);
        scanner.start();
        auto blinking = master->ask("net-blink dst=239.255.250.251 system=1 src=10.77.0.2 count=0 interval=20 "
                                    "mac=0a0b0c0d0e0f host="
            + VorpCodecPeer::hex(std::string("master1")) + " model=" + VorpCodecPeer::hex(std::string("NX-3200")));
        EXPECT_TRUE(blinking.ok) << blinking.error;
        EXPECT_TRUE(services.log.waitFor("event", testDeadlineMs(5000))) << "the scanner heard no blink";
        EXPECT_TRUE(master->ask("net-wait accepted=1 timeout=" + std::to_string(testDeadlineMs(5000))).ok)
            << "the transport did not follow the blinks";
        EXPECT_TRUE(scanner.isRunning());
        scanner.stop();
        master->ask("net-blink-stop");
        const auto events = services.posted<ScanEvent>();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0]->getIp(), VorpNetLink::c_masterAddress);
        EXPECT_EQ(events[0]->getMac(), "0A:0B:0C:0D:0E:0F");
        EXPECT_EQ(events[0]->getHost(), "master1");
        EXPECT_EQ(events[0]->getModel(), "NX-3200");
        stopAtFullGrace(stack, link);
    })) << "cannot enter the namespace";
    kvTimeScaleSet(scale);
}

} // namespace
