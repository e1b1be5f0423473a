// The IP transport's settings without a link: master URL and port, MAC
// address, system number and mode, the wired interface, and what each mode
// answers. The transport is bound to loopback (P7_ETH=lo) and never started.
#include "VorpMasterMessage.h"
#include "VorpTestTransport.h"

#include "vorp/VorpCommand.h"
#include "vorp/VorpIpTransport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Mode = VorpIpTransport::Mode;

class SettingsTransport : public VorpIpTransport {
public:
    SettingsTransport() : VorpIpTransport("Ethernet") {}
    bool disconnectWanted() const { return m_disconnect; }
    void clearRequests() { m_disconnect = false; }
};

class IpSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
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
        link.SetConnectionMode(mode);
        link.clearRequests();
        return link;
    }

    SettingsTransport link;

private:
    static inline std::string s_previous;
    static inline bool s_had = false;
};

struct UrlRow {
    const char* name;
    const char* text;
    const char* host;
    uint16_t port;
};

class MasterUrl : public IpSettings, public ::testing::WithParamInterface<UrlRow> {};

TEST_P(MasterUrl, IsReadAsHostAndPort)
{
    in(Mode::ModeUrl).SetMasterURL(GetParam().text);
    EXPECT_EQ(link.getMasterURL(), GetParam().host);
    EXPECT_EQ(link.getMasterPort(), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Texts, MasterUrl,
                         ::testing::Values(UrlRow{"AddressAndPort", "10.1.2.3:1320", "10.1.2.3", 1320},
                                           UrlRow{"AddressAlone", "10.1.2.3", "10.1.2.3", 1319},
                                           UrlRow{"HostAlone", "master.local", "master.local", 1319},
                                           UrlRow{"HostAndPort", "master.local:99", "master.local", 99},
                                           UrlRow{"PortOutOfRange", "10.1.2.3:70000", "10.1.2.3", 1319}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IpSettings, SameUrlTwiceChangesNothingTheSecondTime)
{
    in(Mode::ModeUrl).SetMasterURL("10.1.2.3:1320");
    EXPECT_TRUE(link.disconnectWanted());
    link.clearRequests();
    link.setSystemNumber(4);
    link.SetMasterURL("10.1.2.3:1320");
    EXPECT_FALSE(link.disconnectWanted());
    EXPECT_EQ(link.getSystemNumber(), 4);
    link.SetMasterURL(nullptr);
    EXPECT_EQ(link.getMasterURL(), "10.1.2.3");
}

struct ModeRow {
    const char* name;
    int mode;
    bool urlBreaksLink;
    bool portBreaksLink;
    bool macBreaksLink;
    bool systemBreaksLink;
    bool swaps;
    int swapAttempts;
};

class PerMode : public IpSettings, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(PerMode, SettingsBreakTheLinkWhereItDependsOnThem)
{
    const ModeRow& row = GetParam();
    in(row.mode).SetMasterURL("10.9.9.9");
    EXPECT_EQ(link.disconnectWanted(), row.urlBreaksLink) << "master URL";
    in(row.mode).setMasterPort(1400);
    EXPECT_EQ(link.disconnectWanted(), row.portBreaksLink) << "master port";
    in(row.mode).setMacAddress("0:1b:2c:3d:4e:5f");
    EXPECT_EQ(link.disconnectWanted(), row.macBreaksLink) << "MAC address";
    in(row.mode).setSystemNumber(5);
    EXPECT_EQ(link.disconnectWanted(), row.systemBreaksLink) << "system number";
    EXPECT_EQ(link.supportsAddressSwap(), row.swaps);
    EXPECT_EQ(link.getSwapAttempts(), row.swapAttempts);
}

INSTANTIATE_TEST_SUITE_P(Modes, PerMode,
                         ::testing::Values(ModeRow{"Auto", Mode::ModeAuto, true, false, false, true, false, 1},
                                           ModeRow{"Url", Mode::ModeUrl, true, true, false, false, true, 1},
                                           ModeRow{"Listen", Mode::ModeListen, false, false, false, false, false, 1},
                                           ModeRow{"UrlUdp", Mode::ModeUrlUdp, true, true, false, false, false, 5},
                                           ModeRow{"Rqt", Mode::ModeRqt, false, false, true, false, false, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IpSettings, MacAddressIsSixHexadecimalFieldsOrNothing)
{
    char text[32];
    link.setMacAddress("0:1b:2c:3d:4e:5f");
    link.getMacAddress(text, sizeof text);
    EXPECT_STREQ(text, "0:1b:2c:3d:4e:5f");
    for (const char* bad : {"junk", "1:2:3:4:5", "1:2:3:4:5:6:7", "1:2:3:4:5:100"}) {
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
    in(Mode::ModeAuto).getMasterAddressText(text, sizeof text);
    EXPECT_STREQ(text, "0.0.0.0");
    EXPECT_STREQ(link.getMasterIp(), "0.0.0.0") << "not connected";
}

TEST_F(IpSettings, WiredInterfaceComesFromTheEnvironmentUnlessNamed)
{
    EXPECT_EQ(link.wiredInterface(), "lo");
    EXPECT_TRUE(link.isInterfaceUp()) << "loopback has its address";
    link.clearRequests();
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
    link.dispatchEvents();
    EXPECT_EQ(stack.recorder.count(VorpTransportEvent::Statistics, VorpTransportEvent::FrameTransmitted), 1);
    in(Mode::ModeUrl);
    EXPECT_LT(link.Transmit(frame.data(), int(frame.size()), nullptr), 0) << "no stream to write to";
    std::vector<uint8_t> tooLong(2051, 2);
    EXPECT_LT(link.Transmit(tooLong.data(), int(tooLong.size()), nullptr), 0);
}

} // namespace
