// The Wi-Fi site survey in the running panel, on a host that names a
// wireless interface (P7_WLAN): the network page's key opens "__siteSurvey",
// the collector's scan result (recorded under the system root, as the
// supplicant's command line tool writes it) fills the rows strongest first,
// a row press selects its access point and "Use network" opens the security
// popup with its name and mode, whose save writes the supplicant file.
#include "ZevPanelTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// A name no machine gives an interface: the panel reads it, never acts on it.
constexpr const char* c_wireless = "zevwlan0";
constexpr const char* c_scanFile = "/var/run/wpa_scandata";
constexpr const char* c_supplicantFile = "/opt/tools/.wpa_conf/wpa_supplicant.conf";
constexpr auto c_shotInterval = std::chrono::milliseconds(400);

// "Site survey" of "__setupConnectionNetworks"; the first row, "Use network"
// and "Save" of "__siteSurvey" and its popup "__wirelessSecuritySimple".
constexpr ZevPanelTest::Area c_surveyKey { 236, 428, 164, 44 };
constexpr ZevPanelTest::Area c_firstRow { 24, 100, 170, 28 };
constexpr ZevPanelTest::Area c_useNetwork { 388, 420, 200, 48 };
constexpr ZevPanelTest::Area c_save { 170, 346, 220, 48 };
// The network name of the last row the scan fills.
constexpr ZevPanelTest::Area c_thirdRow { 24, 160, 170, 28 };

class ZevSiteSurvey : public ZevPanelTest {
protected:
    void SetUp() override
    {
        ::setenv("P7_WLAN", c_wireless, 1);
        ZevPanelTest::SetUp();
        std::filesystem::create_directories(sysroot.path("/var/run"));
        sysroot.write(c_scanFile,
            "Selected interface 'zevwlan0'\n"
            "bssid / frequency / signal level / flags / ssid\n"
            "00:11:22:33:44:55\t2437\t-45\t[WPA-PSK-TKIP][WPA2-PSK-CCMP][ESS]\tHome\n"
            "00:11:22:33:44:01\t2412\t200\t[WPA2-EAP-CCMP-preauth][ESS]\tOffice\n"
            "00:11:22:33:44:36\t5180\t-60\t[ESS]\tCafe\n");
    }
    void TearDown() override
    {
        ZevPanelTest::TearDown();
        ::unsetenv("P7_WLAN");
    }
    std::vector<GfRgb> screen(int* width, int* height) { return shoot(sysroot.path("/tmp/survey.png"), width, height); }
    // The next steady picture that differs from before and, within the area,
    // holds more than one colour (its texts are drawn).
    std::vector<GfRgb> next(const std::vector<GfRgb>& before, const Area& drawn)
    {
        int width = 0;
        int height = 0;
        return steady(
            c_shotInterval, testDeadlineMs(40000), [&] { return screen(&width, &height); },
            [&](const std::vector<GfRgb>& picture) {
                if (picture == before || width < drawn.left + drawn.width || height < drawn.top + drawn.height)
                    return false;
                const GfRgb first = picture[static_cast<size_t>(drawn.top) * width + drawn.left];
                for (int y = drawn.top; y < drawn.top + drawn.height; ++y)
                    for (int x = drawn.left; x < drawn.left + drawn.width; ++x)
                        if (picture[static_cast<size_t>(y) * width + x] != first)
                            return true;
                return false;
            });
    }
};

TEST_F(ZevSiteSurvey, AChosenAccessPointFillsTheSecurityPopupAndItsSaveWritesTheSupplicantFile)
{
    ZevLinkDeadline deadline(testDeadlineMs(180000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());

    int width = 0;
    int height = 0;
    const std::vector<GfRgb> home = steady(
        c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();
    command("PAGE-__setupConnectionNetworks");
    const std::vector<GfRgb> network = next(home, c_surveyKey);
    ASSERT_FALSE(network.empty()) << "the network page did not come\n" << output();

    press(c_surveyKey);
    const std::vector<GfRgb> survey = next(network, c_thirdRow);
    ASSERT_FALSE(survey.empty()) << "the survey did not list the scan\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/setup_site_survey.png", sysroot.path("/tmp/survey.png")));

    press(c_firstRow);
    const std::vector<GfRgb> selected = next(survey, c_firstRow);
    ASSERT_FALSE(selected.empty()) << "the row was not selected\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/setup_site_survey_selected.png", sysroot.path("/tmp/survey.png")));

    press(c_useNetwork);
    const std::vector<GfRgb> popup = next(selected, c_save);
    ASSERT_FALSE(popup.empty()) << "the security popup did not come\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/setup_site_survey_popup.png", sysroot.path("/tmp/survey.png")));

    press(c_save);
    const std::string wanted = "# Mode:WPA-PSK\nnetwork={\n\tdisabled=0\n\tssid=\"Home\"\n";
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    while (sysroot.read(c_supplicantFile).find(wanted) == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(sysroot.read(c_supplicantFile).find(wanted), std::string::npos) << sysroot.read(c_supplicantFile);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

} // namespace
