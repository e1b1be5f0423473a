// The mesh site survey on the radio interface over a pty against the
// simulated module (tests/peers/zigbee): the networks the module reports
// reach the list with their channel and flag, their extended PAN id clean,
// and a connect stores that id; the mesh page shows the radio's and the
// gateway's EUI-64 and the radio's firmware as the module answers them.
// Every wait is on a condition.
#include "base/TimerManager.h"
#include "core/App.h"
#include "settings/LocalInfo.h"
#include "setup/MeshInterface.h"
#include "setup/NetworkTestHost.h"
#include "setup/Setup.h"
#include "setup/SiteSurveyMesh.h"
#include "setup/mesh/VorpMeshRadio.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"
#include "vorp/VorpZigBeeTransport.h"
#include "vorp/VorpZigBeeTty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* c_device = "/dev/ttyZB0";

uint64_t stoppedClock()
{
    return 0;
}

class MeshSurveyModule : public SysRootTest {
protected:
    void SetUp() override
    {
        module = std::make_unique<VorpCodecPeer>(ZIGBEE_MODULE);
        ASSERT_TRUE(module->running());
        ASSERT_TRUE(module->ask("radio-open link=" + sysroot.path(c_device)).ok);
        radio = std::make_unique<VorpZigBeeTty>(c_device);
        ASSERT_TRUE(radio->isOpen());
        transport = std::make_unique<VorpZigBeeTransport>("Mesh", radio.get());
        setup = std::make_unique<::Setup>(host, settings, timers, SetupServices::of(*App::getInstance()));
        page = std::make_unique<MeshInterface>(
            *setup, nullptr, std::make_unique<VorpMeshRadio>(transport.get()), timers);
    }
    void TearDown() override
    {
        page.reset();
        setup.reset();
        transport.reset();
        radio.reset();
    }

    // Services the radio until the condition holds, the survey's timer
    // running once a pass.
    bool pumpUntil(const std::function<bool()>& done, int ms = 20000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(ms));
        char buffer[2100];
        while (!done()) {
            if (Clock::now() > end)
                return false;
            radio->getPacket(buffer, sizeof buffer, 20);
            if (SiteSurveyMesh* survey = page->siteSurvey())
                survey->timerDone(SiteSurveyMesh::c_updateTimerId);
        }
        return true;
    }

    SetupRecord record;
    NetworkTestHost host { record };
    LocalInfo settings;
    TimerManager timers { stoppedClock };
    std::unique_ptr<VorpCodecPeer> module;
    std::unique_ptr<VorpZigBeeTty> radio;
    std::unique_ptr<VorpZigBeeTransport> transport;
    std::unique_ptr<::Setup> setup;
    std::unique_ptr<MeshInterface> page;
};

TEST_F(MeshSurveyModule, TheModulesNetworksAreListedAndJoinedByTheirOwnId)
{
    radio->setConnection("RBV00001", nullptr, false);
    ASSERT_TRUE(pumpUntil([&] { return radio->getStartupState() == 0xFF && (radio->getDeviceStatus() & 3) == 3; }));
    // Status 0, channel, flag, a byte, PAN id, extended PAN id, NUL, unused;
    // the second id carries a control byte the page must not take.
    const std::string first = "000f0100"
                              "1234"
        + VorpCodecPeer::hex("RBV00042") + "0000";
    const std::string second = "00190000"
                               "4321"
        + VorpCodecPeer::hex("RBV\x01"
                             "0007")
        + "0000";
    ASSERT_TRUE(module->ask("radio-config networks=" + first + "," + second).ok);
    page->checkChannelInput(0, 788, 1);
    host.m_shownPopups.insert(SiteSurveyMesh::c_popupName);
    SiteSurveyMesh& survey = *page->siteSurvey();
    ASSERT_TRUE(pumpUntil([&] { return survey.elements().size() == 2; }));
    const std::vector<ScanElementMesh> list = survey.elements();
    EXPECT_EQ(std::string(list[0].extPanId.c_str()), "RBV00042");
    EXPECT_EQ(list[0].channel, 15);
    EXPECT_TRUE(list[0].flag);
    EXPECT_EQ(std::string(list[1].extPanId.c_str()), "RBV0007");
    EXPECT_EQ(list[1].channel, 25);
    EXPECT_FALSE(list[1].flag);

    page->checkChannelInput(0, 740, 1);
    survey.updateScreen();
    page->checkChannelInput(0, 753, 1);
    EXPECT_EQ(std::string(settings.snapshot().meshExtPanId.c_str()), "RBV00042");
    EXPECT_EQ(record.count("hide __siteSurveyMesh"), 1u);
}

TEST_F(MeshSurveyModule, ThePageShowsTheIdentitiesTheModuleAnswers)
{
    radio->setConnection("RBV00001", nullptr, false);
    ASSERT_TRUE(pumpUntil([&] { return radio->getStartupState() == 0xFF && (radio->getDeviceStatus() & 3) == 3; }));
    page->update(787);
    const auto lastText = [&](uint32_t address) {
        const auto all = record.with("cmd ^TXT-" + std::to_string(address) + ",0,");
        return all.empty() ? std::string("<none>") : all.back();
    };
    // The simulated module sends its EUI-64 as 20..27 and the gateway's as
    // 10..17, least significant byte first.
    EXPECT_EQ(lastText(457), "27:26:25:24:23:22:21:20");
    EXPECT_EQ(lastText(485), "17:16:15:14:13:12:11:10");
    EXPECT_EQ(lastText(450), "ZB 2.4.1");
    EXPECT_EQ(lastText(456), "1A2B");
}

} // namespace
