// The IP transport's settings without a link: master URL and port, MAC
// address, system number and mode, the wired interface, and what each mode
// answers. The transport is bound to loopback (P7_ETH=lo) and never started.
#include "VorpLayerTransport.h"
#include "VorpMasterMessage.h"
#include "VorpTestTransport.h"
#include "support/VorpCodecPeer.h"

#include "vorp/VorpCommand.h"
#include "vorp/VorpIpTransport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Mode = VorpIpTransport::Mode;

// Makes the inherited m_disconnect flag readable and clearable. The settings methods raise it to
// ask for the link to be broken, so the tests can check what a setter requested without a running
// transport thread.
class SettingsTransport : public VorpIpTransport {
public:
    SettingsTransport()
        : VorpIpTransport("Ethernet")
    {
    }
    bool disconnectWanted() const { return m_disconnect; }
    void clearRequests() { m_disconnect = false; }
};

class IpSettings : public ::testing::Test {
protected:
    // Runs before the suite's first fixture object exists, so P7_ETH already names loopback when
    // the transport member is constructed.
    static void SetUpTestSuite()
    {
        // The text is copied into a string before setenv runs, because changing the environment
        // may invalidate the pointer getenv returned. s_had separates a variable that was unset
        // from one that was set but empty, so teardown can restore either state.
        const char* previous = std::getenv("P7_ETH");
        s_previous = previous ? previous : "";
        s_had = previous != nullptr;
        setenv("P7_ETH", "lo", 1);
    }
    static void TearDownTestSuite()
    {
        if (s_had)
            setenv("P7_ETH", s_previous.c_str(), 1);
        else
            unsetenv("P7_ETH");
    }

    // The transport in a mode, with no request pending.
    SettingsTransport& in(int mode)
    {
        // A change of mode raises a disconnect request of its own. Clearing it afterwards means
        // that whatever the flag shows next comes from the setter under test.
        link.SetConnectionMode(mode);
        link.clearRequests();
        return link;
    }

    SettingsTransport link;

private:
    static inline std::string s_previous;
    static inline bool s_had = false;
};

// One master URL text with the host and port it must yield. Rows whose text gives no usable port
// expect 1319.
struct UrlRow {
    const char* name;
    const char* text;
    const char* host;
    uint16_t port;
};

class MasterUrl : public IpSettings, public ::testing::WithParamInterface<UrlRow> { };

TEST_P(MasterUrl, IsReadAsHostAndPort)
{
    in(Mode::ModeUrl).SetMasterURL(GetParam().text);
    EXPECT_EQ(link.getMasterURL(), GetParam().host);
    EXPECT_EQ(link.getMasterPort(), GetParam().port);
}

// 70000 does not fit in 16 bits. Plain truncation would give 70000 - 65536 = 4464, so expecting
// 1319 shows that the port is rejected while the host before it is kept.
INSTANTIATE_TEST_SUITE_P(Texts, MasterUrl,
    ::testing::Values(UrlRow { "AddressAndPort", "10.1.2.3:1320", "10.1.2.3", 1320 },
        UrlRow { "AddressAlone", "10.1.2.3", "10.1.2.3", 1319 },
        UrlRow { "HostAlone", "master.local", "master.local", 1319 },
        UrlRow { "HostAndPort", "master.local:99", "master.local", 99 },
        UrlRow { "PortOutOfRange", "10.1.2.3:70000", "10.1.2.3", 1319 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IpSettings, SameUrlTwiceChangesNothingTheSecondTime)
{
    in(Mode::ModeUrl).SetMasterURL("10.1.2.3:1320");
    EXPECT_TRUE(link.disconnectWanted());
    link.clearRequests();
    // A number set after the first URL acts as a marker: a URL taken as a new master would reset
    // it to 0, so reading 4 back shows the repeated text was recognised as unchanged.
    link.setSystemNumber(4);
    link.SetMasterURL("10.1.2.3:1320");
    EXPECT_FALSE(link.disconnectWanted());
    EXPECT_EQ(link.getSystemNumber(), 4);
    // A null URL leaves the stored host as it was.
    link.SetMasterURL(nullptr);
    EXPECT_EQ(link.getMasterURL(), "10.1.2.3");
}

// What one connection mode must answer: which settings raise a disconnect request, whether a new
// master resets the system number to 0, and the address swap values.
struct ModeRow {
    const char* name;
    int mode;
    bool urlBreaksLink;
    bool portBreaksLink;
    // A new master URL or port is a new master, whose system is not known yet.
    bool masterForgetsSystem;
    bool macBreaksLink;
    bool systemBreaksLink;
    bool swaps;
    int swapAttempts;
};

class PerMode : public IpSettings, public ::testing::WithParamInterface<ModeRow> { };

TEST_P(PerMode, SettingsBreakTheLinkWhereItDependsOnThem)
{
    const ModeRow& row = GetParam();
    // The 7 is there to be lost or kept. In the Url row the new URL turns it into 0, in the Auto
    // row it stays 7. The request is cleared again because in auto mode setting the number can
    // itself raise one.
    in(row.mode).setSystemNumber(7);
    link.clearRequests();
    link.SetMasterURL("10.9.9.9");
    EXPECT_EQ(link.disconnectWanted(), row.urlBreaksLink) << "master URL";
    EXPECT_EQ(link.getSystemNumber(), row.masterForgetsSystem ? 0 : 7) << "system number after a new master URL";
    // Sets 7 again, since the URL step may have reset it and the port step needs the same starting
    // point.
    in(row.mode).setSystemNumber(7);
    link.clearRequests();
    link.setMasterPort(1400);
    EXPECT_EQ(link.disconnectWanted(), row.portBreaksLink) << "master port";
    EXPECT_EQ(link.getSystemNumber(), row.masterForgetsSystem ? 0 : 7) << "system number after a new master port";
    in(row.mode).setMacAddress("0:1b:2c:3d:4e:5f");
    EXPECT_EQ(link.disconnectWanted(), row.macBreaksLink) << "MAC address";
    // 5 differs from both values the earlier steps can leave, 7 and 0, so this is a real change in
    // every mode; the Auto row alone expects it to break the link.
    in(row.mode).setSystemNumber(5);
    EXPECT_EQ(link.disconnectWanted(), row.systemBreaksLink) << "system number";
    EXPECT_EQ(link.supportsAddressSwap(), row.swaps);
    EXPECT_EQ(link.getSwapAttempts(), row.swapAttempts);
}

INSTANTIATE_TEST_SUITE_P(Modes, PerMode,
    ::testing::Values(ModeRow { "Auto", Mode::ModeAuto, true, false, false, false, true, false, 1 },
        ModeRow { "Url", Mode::ModeUrl, true, true, true, false, false, true, 1 },
        ModeRow { "Listen", Mode::ModeListen, false, false, false, false, false, false, 1 },
        ModeRow { "UrlUdp", Mode::ModeUrlUdp, true, true, true, false, false, false, 5 },
        ModeRow { "Rqt", Mode::ModeRqt, false, false, false, true, false, false, 5 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IpSettings, MacAddressIsSixHexadecimalFieldsOrNothing)
{
    char text[32];
    link.setMacAddress("0:1b:2c:3d:4e:5f");
    link.getMacAddress(text, sizeof text);
    EXPECT_STREQ(text, "0:1b:2c:3d:4e:5f");
    for (const char* bad : { "junk", "1:2:3:4:5", "1:2:3:4:5:6:7", "1:2:3:4:5:100" }) {
        // A valid address goes in first, so the zeros read back prove that the bad text cleared it
        // and was not merely ignored. In the last text, 100 is hexadecimal for 256, one more than
        // a byte holds.
        link.setMacAddress("0:1b:2c:3d:4e:5f");
        link.setMacAddress(bad);
        link.getMacAddress(text, sizeof text);
        EXPECT_STREQ(text, "0:0:0:0:0:0") << bad;
    }
}

TEST_F(IpSettings, SystemNumberInAutoModeBreaksOnlyForAnotherSystem)
{
    in(Mode::ModeAuto).setSystemNumber(0);
    EXPECT_FALSE(link.disconnectWanted());
    link.setSystemNumber(3);
    // Drops whatever the change from 0 to 3 requested, so the check below concerns the repeated 3
    // alone.
    link.clearRequests();
    link.setSystemNumber(3);
    EXPECT_FALSE(link.disconnectWanted());
}

TEST_F(IpSettings, ModeChangeBreaksTheLinkOnce)
{
    in(Mode::ModeUrl).SetConnectionMode(Mode::ModeUrl);
    EXPECT_FALSE(link.disconnectWanted());
    link.SetConnectionMode(Mode::ModeListen);
    EXPECT_TRUE(link.disconnectWanted());
    EXPECT_EQ(link.getConnectionMode(), Mode::ModeListen);
}

TEST_F(IpSettings, MasterAddressTextFollowsTheMode)
{
    char text[128];
    in(Mode::ModeUrl).SetMasterURL("master.local:1320");
    link.getMasterAddressText(text, sizeof text);
    EXPECT_STREQ(text, "master.local");
    // The URL set above is still the latest one given, yet auto mode reports the zero address
    // while no master is connected.
    in(Mode::ModeAuto).getMasterAddressText(text, sizeof text);
    EXPECT_STREQ(text, "0.0.0.0");
    EXPECT_STREQ(link.getMasterIp(), "0.0.0.0") << "not connected";
}

TEST_F(IpSettings, WiredInterfaceComesFromTheEnvironmentUnlessNamed)
{
    EXPECT_EQ(link.wiredInterface(), "lo");
    EXPECT_TRUE(link.isInterfaceUp()) << "loopback has its address";
    link.clearRequests();
    // A name set explicitly takes precedence over P7_ETH. With no such interface there is no
    // address, so makeConnection must return non-zero, its failure result.
    link.setInterfaceName("zz-none0");
    EXPECT_TRUE(link.disconnectWanted());
    EXPECT_EQ(link.wiredInterface(), "zz-none0");
    EXPECT_FALSE(link.isInterfaceUp());
    EXPECT_NE(link.makeConnection(), 0) << "no attempt without an address";
}

TEST_F(IpSettings, DatagramToNoAddressIsNotSent)
{
    RecordingStack stack;
    link.addListener(&stack);
    link.setDataListener(&stack);
    in(Mode::ModeUrlUdp);
    auto frame = frameOf(masterMessage(VorpCommand::PingResponse_DM));
    EXPECT_LT(link.Transmit(frame.data(), int(frame.size()), nullptr), 0);
    // The transport's thread is not running, so the test delivers the queued events itself before
    // counting them. One FrameTransmitted statistics event is expected even though Transmit
    // returned a negative result.
    link.dispatchEvents();
    EXPECT_EQ(stack.recorder.count(VorpTransportEvent::Statistics, VorpTransportEvent::FrameTransmitted), 1);
    in(Mode::ModeUrl);
    EXPECT_LT(link.Transmit(frame.data(), int(frame.size()), nullptr), 0) << "no stream to write to";
    std::vector<uint8_t> tooLong(2051, 2);
    EXPECT_LT(link.Transmit(tooLong.data(), int(tooLong.size()), nullptr), 0);
}

} // namespace

namespace {

// The IP transport whose writes are completed and kept instead of sent.
class KeptWritesTransport : public VorpIpTransport {
public:
    KeptWritesTransport()
        : VorpIpTransport("Ethernet")
    {
    }
    // Works on a copy, so the caller's frame stays untouched. prepMessage rewrites the copy in
    // place and may lengthen it, hence the headroom; the buffer is then cut to the size it
    // returns, which is also the result here.
    int Transmit(uint8_t* frame, int length, VorpExtendedAddress*) override
    {
        std::vector<uint8_t> buffer(size_t(length) + c_prepHeadroom);
        std::memcpy(buffer.data(), frame, size_t(length));
        const int size = prepMessage(buffer.data(), length);
        buffer.resize(size_t(size));
        written.push_back(buffer);
        return size;
    }
    // Hands bytes to the receive path on the calling thread, so any reply is already in written
    // when this returns.
    void feed(const std::vector<uint8_t>& bytes) { onDataEvent(bytes.data(), int(bytes.size())); }
    std::vector<std::vector<uint8_t>> written;
};

// Tests here use ip, not the link member inherited from IpSettings.
class DecipheredAck : public IpSettings, public CodecSuite {
protected:
    // Both bases define the suite hooks, so the inherited names would be ambiguous; this runs
    // both, and teardown undoes them in reverse order.
    static void SetUpTestSuite()
    {
        IpSettings::SetUpTestSuite();
        CodecSuite::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        CodecSuite::TearDownTestSuite();
        IpSettings::TearDownTestSuite();
    }

    // Authenticated and ciphering with ARC4; the master's key.
    std::string authenticate(int mode)
    {
        ip.SetConnectionMode(mode);
        ip.setSystemNumber(1);
        ip.addListener(&stack);
        ip.setDataListener(&stack);
        stack.addDevice(25, "admin", "secret");
        // The bytes 0, 0, 0, 7 are the challenge 7 in big-endian order. The codec below is asked
        // for the key with the same challenge, user and password, so both ends must arrive at the
        // same one.
        ip.feed(frameOf(masterMessage(VorpCommand::AuthenticationChallenge_MD, { 0, 0, 0, 7 })));
        ip.feed(frameOf(masterMessage(VorpCommand::AuthenticationResult_MD, { 0, 3 })));
        // Discards the replies to the handshake, so the tests count just what the ciphered message
        // causes.
        ip.written.clear();
        return s_codec->ask("auth challenge=7 user=" + VorpCodecPeer::hex(std::string("admin"))
            + " password=" + VorpCodecPeer::hex(std::string("secret")))["key"];
    }

    // The master's ciphered channel message that asks for an acknowledgement.
    std::vector<uint8_t> cipheredWithAck(const std::string& key)
    {
        // Addressed to device 25, the one added to the stack. The id 0x0777 is what an
        // acknowledgement must carry back.
        const auto plain = frameOf(masterMessage(VorpCommand::OutputChannelON_MD, { 0, 25, 0, 1, 0, 1, 0, 4 },
            { .flags = VorpFlag::AckRequested, .id = 0x0777 }));
        return VorpCodecPeer::bytes(s_codec->ask("p4-encrypt frame=" + VorpCodecPeer::hex(plain) + " key=" + key
            + " mode=1 nonce=05060708 system=1 device=0")["frame"]);
    }

    // Declared before ip, so it is destroyed after it: the transport holds pointers to this stack
    // as its listener.
    KeyedStack stack;
    KeptWritesTransport ip;
};

TEST_F(DecipheredAck, DatagramLinksAcknowledgeWhatTheyDecipher)
{
    const std::string key = authenticate(Mode::ModeUrlUdp);
    ip.feed(cipheredWithAck(key));
    ASSERT_EQ(stack.messages.size(), 1u);
    ASSERT_EQ(ip.written.size(), 1u);
    // The acknowledgement leaves ciphered too, so it has to be opened with the same key before its
    // name, id and source device can be read.
    auto opened = s_codec->ask("p4-decrypt frame=" + VorpCodecPeer::hex(ip.written[0]) + " key=" + key);
    ASSERT_TRUE(opened.ok) << opened.error;
    auto ack = s_codec->ask("decode frame=" + opened["frame"]);
    EXPECT_EQ(ack["name"], "Acknowledge");
    EXPECT_EQ(ack.number("id"), 0x0777);
    EXPECT_EQ(ack.number("src_device"), 25);
}

TEST_F(DecipheredAck, StreamLinksLeaveAcknowledgementsToTheDevice)
{
    const std::string key = authenticate(Mode::ModeUrl);
    // The message still reaches the stack, but in this mode the transport writes no
    // acknowledgement itself.
    ip.feed(cipheredWithAck(key));
    EXPECT_EQ(stack.messages.size(), 1u);
    EXPECT_TRUE(ip.written.empty());
}

} // namespace
