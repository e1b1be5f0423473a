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
constexpr ZevPanelTest::Area c_surveyKey { 24, 438, 180, 40 };
constexpr ZevPanelTest::Area c_firstRow { 24, 100, 170, 28 };
constexpr ZevPanelTest::Area c_useNetwork { 388, 420, 200, 48 };
constexpr ZevPanelTest::Area c_save { 160, 396, 220, 48 };
// The heading of the SSID column and the bar under it that marks the sort
// column, white in the column's own order, aqua while it is turned.
constexpr ZevPanelTest::Area c_ssidHeading { 24, 62, 170, 30 };
constexpr ZevPanelTest::Area c_ssidBar { 24, 93, 170, 5 };
// The network name of the last row the scan fills.
constexpr ZevPanelTest::Area c_thirdRow { 24, 160, 170, 28 };
// The row of "Office" (WPA2-EAP, heard at -55 dBm: second strongest); the
// mode field (it steps the mode) and "Save" of "__wirelessSecurityEnterprise",
// and its anonymous identity, which EAP-PEAP does not use and EAP-TTLS does.
constexpr ZevPanelTest::Area c_secondRow { 24, 130, 170, 28 };
constexpr ZevPanelTest::Area c_enterpriseMode { 185, 112, 205, 34 };
constexpr ZevPanelTest::Area c_enterpriseSave { 150, 414, 220, 46 };
constexpr ZevPanelTest::Area c_enterpriseAnonymous { 185, 238, 205, 34 };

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
    // The power-up page, then the survey opened from the network page's key
    // and listing the scan.
    std::vector<GfRgb> openSurvey()
    {
        int width = 0;
        int height = 0;
        const std::vector<GfRgb> home = steady(
            c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
            [](const std::vector<GfRgb>&) { return true; });
        EXPECT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();
        if (home.empty())
            return {};
        command("PAGE-__setupConnectionNetworks");
        const std::vector<GfRgb> network = next(home, c_surveyKey);
        EXPECT_FALSE(network.empty()) << "the network page did not come\n" << output();
        if (network.empty())
            return {};
        press(c_surveyKey);
        const std::vector<GfRgb> survey = next(network, c_thirdRow);
        EXPECT_FALSE(survey.empty()) << "the survey did not list the scan\n" << output();
        return survey;
    }
    // True once the supplicant file holds the text.
    bool waitSupplicantFile(const std::string& wanted)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
        while (sysroot.read(c_supplicantFile).find(wanted) == std::string::npos) {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }
    std::vector<GfRgb> screen(int* width, int* height) { return shoot(sysroot.path("/tmp/survey.png"), width, height); }
    std::vector<GfRgb> next(const std::vector<GfRgb>& before, const Area& area)
    {
        return nextDrawn(sysroot.path("/tmp/survey.png"), before, area, testDeadlineMs(40000));
    }
};

TEST_F(ZevSiteSurvey, AChosenAccessPointFillsTheSecurityPopupAndItsSaveWritesTheSupplicantFile)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());

    const std::vector<GfRgb> survey = openSurvey();
    ASSERT_FALSE(survey.empty());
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
    EXPECT_TRUE(waitSupplicantFile("# Mode:WPA-PSK\nnetwork={\n\tdisabled=0\n\tssid=\"Home\"\n"))
        << sysroot.read(c_supplicantFile);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// The survey opens sorted by signal, strongest first (the signal column
// turned); a press of another column sorts by it in its own order, and its
// bar says so; a second press turns it.
TEST_F(ZevSiteSurvey, ANewSortColumnShowsItsOwnOrderAndASecondPressTurnsIt)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> survey = openSurvey();
    ASSERT_FALSE(survey.empty());
    const size_t middle = static_cast<size_t>((c_ssidBar.top + 2) * 800 + c_ssidBar.left + c_ssidBar.width / 2);
    // The bar is of one colour: its middle changing is its drawing.
    const auto barAfter = [&](const std::vector<GfRgb>& before) {
        int width = 0;
        int height = 0;
        return steady(
            c_shotInterval, testDeadlineMs(40000), [&] { return screen(&width, &height); },
            [&](const std::vector<GfRgb>& picture) {
                return picture.size() > middle && (picture[middle] & 0xFFFFFFu) != (before[middle] & 0xFFFFFFu);
            });
    };

    press(c_ssidHeading);
    const std::vector<GfRgb> ascending = barAfter(survey);
    ASSERT_FALSE(ascending.empty()) << "the SSID column's bar did not come\n" << output();
    EXPECT_TRUE(nearRgb(ascending[middle], 0xFFFFFF, 40)) << std::hex << ascending[middle];

    press(c_ssidHeading);
    const std::vector<GfRgb> turned = barAfter(ascending);
    ASSERT_FALSE(turned.empty()) << "the second press did not turn the column\n" << output();
    EXPECT_FALSE(nearRgb(turned[middle], 0xFFFFFF, 40)) << std::hex << turned[middle];

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// An access point with WPA2-EAP opens the enterprise popup with its name;
// the popup's mode field steps from EAP-PEAP to EAP-TTLS, which enables the
// anonymous identity, and its save writes that mode's block.
TEST_F(ZevSiteSurvey, AnEnterpriseAccessPointOpensTheEnterprisePopupWithItsModesFields)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> survey = openSurvey();
    ASSERT_FALSE(survey.empty());

    press(c_secondRow);
    const std::vector<GfRgb> selected = next(survey, c_secondRow);
    ASSERT_FALSE(selected.empty()) << "the row was not selected\n" << output();

    press(c_useNetwork);
    const std::vector<GfRgb> peap = next(selected, c_enterpriseSave);
    ASSERT_FALSE(peap.empty()) << "the enterprise popup did not come\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/setup_enterprise_peap.png", sysroot.path("/tmp/survey.png")));

    press(c_enterpriseMode);
    const std::vector<GfRgb> ttls = next(peap, c_enterpriseAnonymous);
    ASSERT_FALSE(ttls.empty()) << "the mode did not step\n" << output();
    // The mode's fields come in more than one drawing pass.
    EXPECT_TRUE(restsShowing("integration/setup_enterprise_ttls.png", Area { 0, 0, 800, 480 }, testDeadlineMs(15000)));

    press(c_enterpriseSave);
    EXPECT_TRUE(waitSupplicantFile("# Mode:EAP-TTLS\nnetwork={\n\tdisabled=0\n\tssid=\"Office\"\n"))
        << sysroot.read(c_supplicantFile);
    EXPECT_NE(sysroot.read(c_supplicantFile).find("\teap=TTLS\n"), std::string::npos) << sysroot.read(c_supplicantFile);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

} // namespace
