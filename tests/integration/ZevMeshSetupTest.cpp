// The mesh setup popups in the running panel, on a host whose platform
// reports a ZigBee radio (P7_ZIGBEE names the simulated module's pty under
// the system root) and whose master is reached through the mesh: the
// statistics popup shows the radio's channel, parent and link values, and
// the network page's "Mesh survey" key opens the survey, which lists the
// networks the module reports; a row press selects one and "Connect" stores
// its extended PAN id.
#include "ZevPanelTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr const char* c_radioDevice = "/dev/ttyZB0";
constexpr const char* c_shot = "/tmp/mesh.png";
// The module's survey, network records of status, channel, flag, a byte,
// PAN id, extended PAN id and its NUL: "MESHNET2" joinable on channel 15,
// "MESHNET1" not joinable on channel 25.
constexpr const char* c_surveyedNetworks = "000F0100ABCD4D4553484E4554320000,0019000043214D4553484E4554310000";
// The parent's link quality the module reports.
constexpr int c_parentLinkQuality = 60;
constexpr int c_parentNode = 0x1234;
// A key the panel starts with; a connect drops it.
constexpr const char* c_aesKey = "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF";

// "Mesh survey" of "__setupConnectionNetworks"; the statistics popup's top,
// inside its channel and parent fields' frames, its link bars and "Close";
// the survey's second row, "Connect" and the second row's channel cell.
constexpr ZevPanelTest::Area c_meshKey { 212, 438, 180, 40 };
// The status line and the survey keys of "__setupConnectionNetworks" (the
// master's blinks lie beside them).
constexpr ZevPanelTest::Area c_statusAndMeshKey { 24, 402, 400, 76 };
constexpr ZevPanelTest::Area c_statisticsTop { 150, 56, 500, 134 };
constexpr ZevPanelTest::Area c_channelValue { 366, 118, 258, 22 };
constexpr ZevPanelTest::Area c_parentValue { 366, 158, 258, 22 };
constexpr ZevPanelTest::Area c_statisticsLinks { 150, 228, 500, 82 };
constexpr ZevPanelTest::Area c_parentBar { 360, 232, 270, 34 };
constexpr ZevPanelTest::Area c_gatewayBar { 360, 272, 270, 34 };
constexpr ZevPanelTest::Area c_statisticsClose { 290, 356, 220, 48 };
constexpr ZevPanelTest::Area c_secondRow { 120, 146, 300, 24 };
constexpr ZevPanelTest::Area c_secondRowChannel { 424, 146, 120, 24 };
constexpr ZevPanelTest::Area c_connect { 336, 386, 180, 48 };
constexpr ZevPanelTest::Area c_surveyPopup { 100, 30, 600, 420 };
// Where both popups lie over the network page's column headings, which stay
// as they are whatever the link does: back once a popup has closed.
constexpr ZevPanelTest::Area c_headings { 150, 56, 370, 34 };

class ZevMeshSetup : public ZevPanelTest {
protected:
    void TearDown() override
    {
        ZevPanelTest::TearDown();
        // Whatever runs zev next in this binary has no radio.
        ::unsetenv("P7_ZIGBEE");
    }

    VorpCodecPeer::Answer askModule(const std::string& request)
    {
        auto answer = module->ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error;
        return answer;
    }

    // zev registered with the master simulator through the module's gateway;
    // the wired link points at a loopback port where nobody listens.
    void startOnlineThroughTheMesh(ZevLinkDeadline& deadline)
    {
        master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
        ASSERT_TRUE(master->running());
        const uint16_t masterPort = listenOnLoopback(*master, c_masterSystem);
        ASSERT_NE(masterPort, 0);
        module = std::make_unique<VorpCodecPeer>(ZIGBEE_MODULE);
        ASSERT_TRUE(module->running());
        askModule("radio-open link=" + sysroot.path(c_radioDevice));
        askModule("radio-config system=" + std::to_string(c_masterSystem) + " parent=" + std::to_string(c_parentNode)
            + " lqi=" + std::to_string(c_parentLinkQuality) + " networks=" + c_surveyedNetworks);
        askModule("gateway-connect host=127.0.0.1 port=" + std::to_string(masterPort));

        std::string settings = sysroot.read(c_settingsFile);
        setMasterSettings(settings, c_deviceNumber, "127.0.0.1", c_masterSystem, freeLoopbackTcpPort());
        setLocalKey(settings, "meshExtPanId", "MESHNET0");
        setLocalKey(settings, "meshUseAESKey", "1");
        setLocalKey(settings, "meshAESKey", c_aesKey);
        sysroot.write(c_settingsFile, settings);
        ::setenv("P7_ZIGBEE", c_radioDevice, 1);

        zev = std::make_unique<ZevProcess>(sysroot, std::vector<std::string> { "all" });
        ASSERT_TRUE(zev->started());
        deadline.watch(zev->pid());
        ASSERT_TRUE(waitMaster("phase=online", testDeadlineMs(60000))) << output();
    }

    std::vector<GfRgb> screen(int* width, int* height) { return shoot(sysroot.path(c_shot), width, height); }
    std::vector<GfRgb> next(const std::vector<GfRgb>& before, const Area& area)
    {
        return nextDrawn(sysroot.path(c_shot), before, area, testDeadlineMs(40000));
    }

    static std::vector<GfRgb> crop(const std::vector<GfRgb>& picture, int width, const Area& area)
    {
        std::vector<GfRgb> pixels;
        for (int y = area.top; y < area.top + area.height; ++y)
            for (int x = area.left; x < area.left + area.width; ++x)
                pixels.push_back(picture[static_cast<size_t>(y) * width + x]);
        return pixels;
    }

    // The area's pixels in a shot taken while the screen is at rest, once
    // done holds for the screen; empty at the deadline.
    template <class Done> std::vector<GfRgb> steadyArea(const Area& area, Done done)
    {
        const ZevScreenRest rest(sysroot);
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(40000));
        while (Clock::now() < end) {
            int width = 0;
            int height = 0;
            const std::vector<GfRgb> picture = rest.atRest([&] { return screen(&width, &height); });
            if (picture.empty() || width < area.left + area.width || height < area.top + area.height) {
                std::this_thread::sleep_for(c_restPoll);
                continue;
            }
            if (done(picture, width, height))
                return crop(picture, width, area);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return {};
    }

    // A bar holds its fill: its left end differs from its right end.
    static bool filled(const std::vector<GfRgb>& picture, int width, const Area& bar)
    {
        const size_t row = static_cast<size_t>(bar.top + bar.height / 2) * width;
        return picture[row + bar.left + 4] != picture[row + bar.left + bar.width - 4];
    }

    // The page's headings as on the page's picture again, once a popup
    // over them has closed.
    bool popupClosed(const std::vector<GfRgb>& page, int width)
    {
        const std::vector<GfRgb> headings = crop(page, width, c_headings);
        return !steadyArea(c_headings, [&](const std::vector<GfRgb>& picture, int w, int) {
            return crop(picture, w, c_headings) == headings;
        }).empty();
    }

    std::unique_ptr<VorpCodecPeer> module;
};

TEST_F(ZevMeshSetup, TheStatisticsAndTheSurveyShowTheRadioAndConnectStoresTheChosenNetwork)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(240000));
    startOnlineThroughTheMesh(deadline);
    ASSERT_FALSE(HasFatalFailure());

    int width = 0;
    int height = 0;
    const std::vector<GfRgb> home = steady(
        std::chrono::milliseconds(400), testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();
    command("PAGE-__setupConnectionNetworks");
    const std::vector<GfRgb> network = next(home, c_meshKey);
    ASSERT_FALSE(network.empty()) << "the network page did not come\n" << output();
    // The status line names the mesh, and its survey key shows whole.
    const std::vector<GfRgb> status
        = steadyArea(c_statusAndMeshKey, [](const std::vector<GfRgb>& picture, int width, int height) {
              return drawn(picture, width, height, c_meshKey);
          });
    ASSERT_FALSE(status.empty()) << output();
    EXPECT_TRUE(golden::matches("integration/setup_mesh_network_status.png", status.data(), c_statusAndMeshKey.width,
        c_statusAndMeshKey.height, c_statusAndMeshKey.width * 4));

    // The statistics: fed once a second while the popup is up, with the
    // radio's statistics survey running.
    // Each popup slides in: its picture is taken once it is in place.
    ASSERT_TRUE(openedOnScreen(
        "__statistics_Mesh", [&] { command("@PPN-__statistics_Mesh"); }, testDeadlineMs(20000)))
        << output();
    ASSERT_TRUE(waitOutputCount("MeshInterface::updateMeshStatistics stats page up", 1, testDeadlineMs(20000)))
        << output();
    const std::vector<GfRgb> top
        = steadyArea(c_statisticsTop, [](const std::vector<GfRgb>& picture, int width, int height) {
              return drawn(picture, width, height, c_channelValue) && drawn(picture, width, height, c_parentValue);
          });
    ASSERT_FALSE(top.empty()) << "the statistics showed no channel and parent\n" << output();
    EXPECT_TRUE(golden::matches("integration/setup_mesh_statistics_top.png", top.data(), c_statisticsTop.width,
        c_statisticsTop.height, c_statisticsTop.width * 4));
    // Both links are sampled in turn, a second apart.
    const std::vector<GfRgb> links
        = steadyArea(c_statisticsLinks, [](const std::vector<GfRgb>& picture, int width, int) {
              return filled(picture, width, c_parentBar) && filled(picture, width, c_gatewayBar);
          });
    ASSERT_FALSE(links.empty()) << "the link bars were not both filled\n" << output();
    EXPECT_TRUE(golden::matches("integration/setup_mesh_statistics_links.png", links.data(), c_statisticsLinks.width,
        c_statisticsLinks.height, c_statisticsLinks.width * 4));
    press(c_statisticsClose);
    ASSERT_TRUE(popupClosed(network, width)) << "the statistics popup did not close\n" << output();

    // The survey: the module's networks by name; the chosen one's id is
    // kept.
    ASSERT_TRUE(openedOnScreen(
        "__siteSurveyMesh", [&] { press(c_meshKey); }, testDeadlineMs(20000)))
        << output();
    ASSERT_TRUE(waitOutputCount("MeshInterface::checkChannelInput chanSiteSurvey", 1, testDeadlineMs(20000)))
        << output();
    const std::vector<GfRgb> survey
        = steadyArea(c_surveyPopup, [](const std::vector<GfRgb>& picture, int width, int height) {
              return drawn(picture, width, height, c_secondRowChannel);
          });
    ASSERT_FALSE(survey.empty()) << "the survey did not list the networks\n" << output();
    EXPECT_TRUE(golden::matches("integration/setup_mesh_survey.png", survey.data(), c_surveyPopup.width,
        c_surveyPopup.height, c_surveyPopup.width * 4));

    press(c_secondRow);
    const std::vector<GfRgb> selected = steadyArea(c_surveyPopup,
        [&](const std::vector<GfRgb>& picture, int w, int) { return crop(picture, w, c_surveyPopup) != survey; });
    ASSERT_FALSE(selected.empty()) << "the row was not selected\n" << output();
    EXPECT_TRUE(golden::matches("integration/setup_mesh_survey_selected.png", selected.data(), c_surveyPopup.width,
        c_surveyPopup.height, c_surveyPopup.width * 4));

    press(c_connect);
    EXPECT_TRUE(
        waitOutputCount("MeshInterface::checkChannelInput chanSiteSurveyConnect to MESHNET2", 1, testDeadlineMs(20000)))
        << output();
    EXPECT_TRUE(popupClosed(network, width)) << "the survey popup did not close\n" << output();
    // The chosen network's id is stored, and the AES key dropped.
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    std::string stored;
    while (Clock::now() < end) {
        stored = sysroot.read(c_settingsFile);
        if (stored.find("<meshExtPanId>MESHNET2</meshExtPanId>") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(stored.find("<meshExtPanId>MESHNET2</meshExtPanId>"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("<meshUseAESKey>1</meshUseAESKey>"), std::string::npos) << stored;
    EXPECT_EQ(stored.find(c_aesKey), std::string::npos) << stored;

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

} // namespace
