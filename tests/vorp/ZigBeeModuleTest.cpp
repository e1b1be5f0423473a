// The radio interface on a pty against the simulated module and its gateway
// (tests/peers/zigbee): start-up onto the mesh, lost frames, the dead radio,
// Incap both ways, surveys and link statistics. Every wait is on a condition.
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"
#include "vorp/VorpZigBeeTty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* c_device = "/dev/ttyZB0";

class ZigBeeModule : public SysRootTest {
protected:
    void SetUp() override
    {
        module = std::make_unique<VorpCodecPeer>(ZIGBEE_MODULE);
        ASSERT_TRUE(module->running());
        ask("radio-open link=" + sysroot.path(c_device));
        radio = std::make_unique<VorpZigBeeTty>(c_device);
        ASSERT_TRUE(radio->isOpen());
    }

    VorpCodecPeer::Answer ask(const std::string& request)
    {
        auto answer = module->ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error;
        return answer;
    }

    // Services the radio until the condition holds; what it delivers is kept.
    bool pumpUntil(const std::function<bool()>& done, int ms = 20000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(ms));
        char buffer[2100];
        while (!done()) {
            if (Clock::now() > end)
                return false;
            const int n = radio->getPacket(buffer, sizeof buffer, 20);
            if (n > 0)
                frames.emplace_back(buffer, buffer + n);
            else if (n < 0)
                statuses.push_back(n);
        }
        return true;
    }

    bool received(int status) const { return std::find(statuses.begin(), statuses.end(), status) != statuses.end(); }

    // Onto the mesh with the gateway reaching the master.
    void startUp()
    {
        radio->setConnection("MESHNET1", nullptr, false);
        ASSERT_TRUE(pumpUntil([&] { return radio->getStartupState() == 0xFF && (radio->getDeviceStatus() & 3) == 3; }))
            << "state " << int(radio->getStartupState()) << " status " << radio->getDeviceStatus();
    }

    std::unique_ptr<VorpCodecPeer> module;
    std::unique_ptr<VorpZigBeeTty> radio;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> statuses;
};

TEST_F(ZigBeeModule, StartsUpOntoTheConfiguredNetwork)
{
    ASSERT_NO_FATAL_FAILURE(startUp());
    auto state = ask("radio-state");
    EXPECT_EQ(state["joined"], "1");
    // The network settings end with the key (none: zeros) and the extended PAN id.
    const std::string settings = state["settings"];
    EXPECT_EQ(settings.substr(settings.size() - 48), std::string(32, '0') + VorpCodecPeer::hex("MESHNET1")) << settings;
    EXPECT_EQ(radio->getPanId(), 0x1A2B);
    EXPECT_EQ(radio->getChannel(), 15);
    EXPECT_EQ(radio->getFirmwareVersion(), "ZB 2.4.1");
    // Both EUI-64s come least significant byte first.
    EXPECT_EQ(radio->getEui64(), (VorpZigBeeInterface::Eui64 { 0x27, 0x26, 0x25, 0x24, 0x23, 0x22, 0x21, 0x20 }));
    EXPECT_EQ(
        radio->getGatewayEui64(), (VorpZigBeeInterface::Eui64 { 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11, 0x10 }));
    EXPECT_TRUE(radio->getDeviceStatus() & 0x20);
    EXPECT_TRUE(received(VorpZigBeeInterface::DeviceInfoReceived));
}

TEST_F(ZigBeeModule, LostFramesAreSentAgain)
{
    ask("radio-drop count=3");
    ASSERT_NO_FATAL_FAILURE(startUp());
    auto state = ask("radio-state");
    EXPECT_EQ(state.number("lost"), 3);
    // Every frame was written once more for each loss.
    EXPECT_GE(radio->getTransmissions(), uint64_t(state.number("frames")));
    EXPECT_FALSE(received(VorpZigBeeInterface::RadioDead));
}

TEST_F(ZigBeeModule, RadioThatNeverAnswersIsDeadAfterSixteenTimeouts)
{
    ask("radio-drop count=-1");
    radio->setConnection("MESHNET1", nullptr, false);
    ASSERT_TRUE(pumpUntil([&] { return received(VorpZigBeeInterface::RadioDead); }));
    // The first frame and its resends after the first fifteen time-outs: the
    // sixteenth gives the radio up instead.
    EXPECT_EQ(ask("radio-wait timeout=" + std::to_string(testDeadlineMs(5000)) + " frames=16").number("frames"), 16);
    EXPECT_TRUE(radio->getStatus() & VorpZigBeeInterface::StXmodem);
}

TEST_F(ZigBeeModule, IncapCarriesMessagesBothWays)
{
    ASSERT_NO_FATAL_FAILURE(startUp());
    std::vector<uint8_t> out(130);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(i * 7 + 1);
    ASSERT_EQ(radio->sendIncap(reinterpret_cast<const char*>(out.data()), int(out.size()), 2), 0);
    ASSERT_TRUE(pumpUntil([&] { return received(VorpZigBeeInterface::IncapDelivered); }));
    auto state = ask("radio-state");
    EXPECT_EQ(state["last_incap"], VorpCodecPeer::hex(out));
    EXPECT_EQ(state.number("last_segments"), 2);

    std::vector<uint8_t> in(150);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint8_t(255 - i);
    ask("radio-send-incap frame=" + VorpCodecPeer::hex(in));
    ASSERT_TRUE(pumpUntil([&] { return !frames.empty(); }));
    EXPECT_EQ(frames.front(), in);
}

TEST_F(ZigBeeModule, SurveyListsTheNetworksFound)
{
    ASSERT_NO_FATAL_FAILURE(startUp());
    // Status 0, level, flag, a byte, PAN id, extended PAN id, NUL, unused.
    const std::string first = "00c80100"
                              "1234"
        + VorpCodecPeer::hex("NETWORK1") + "0000";
    const std::string second = "00640200"
                               "4321"
        + VorpCodecPeer::hex("NETWORK2") + "0000";
    ask("radio-config networks=" + first + "," + second);
    radio->runSurvey(1);
    zigbeeNetwork entry {};
    ASSERT_TRUE(pumpUntil([&] {
        return radio->getMeshNetworkEntry(&entry, 1) == 0
            && !(radio->getStatus() & VorpZigBeeInterface::StSurveyPending);
    }));
    ASSERT_EQ(radio->getMeshNetworkEntry(&entry, 0), 0);
    EXPECT_EQ(std::string(entry.extPanId, 8), "NETWORK1");
    EXPECT_EQ(entry.level, 0xC8);
    ASSERT_EQ(radio->getMeshNetworkEntry(&entry, 1), 0);
    EXPECT_EQ(std::string(entry.extPanId, 8), "NETWORK2");
    EXPECT_EQ(entry.panId[0], 0x43);
    EXPECT_EQ(radio->getMeshNetworkEntry(&entry, 2), -1);
}

TEST_F(ZigBeeModule, StatisticsAverageTheLinkFigures)
{
    ask("radio-config parent=1 lqi=200 lqi_next=100 signal=0xc4");
    ASSERT_NO_FATAL_FAILURE(startUp());
    EXPECT_EQ(radio->getParentId(), 1);
    radio->runSurvey(3);
    ASSERT_TRUE(pumpUntil([&] { return radio->getModuleQuality().count >= 1; }));
    EXPECT_EQ(radio->getParentQuality().average, 200);
    EXPECT_EQ(radio->getParentSignal().average, 0xC4);
    ASSERT_TRUE(pumpUntil([&] { return radio->getParentQuality().count >= 2; }));
    // (100 + 3 * 200 + 2) / 4
    EXPECT_EQ(radio->getParentQuality().average, 175);
    // The module's own figures.
    EXPECT_EQ(radio->getModuleQuality().average, 180);
    EXPECT_EQ(radio->getModuleSignal().average, 0xBC);
}

} // namespace
