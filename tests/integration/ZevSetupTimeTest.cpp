// The date and time setup page in the running panel: the master flips to
// "__time", a touch on "Year -" and one on "Set clock" set the clock from the
// page's fields (recorded under the system root, never done to the host) and
// report the same date to the master; "Date >" picks the next date format,
// which "Done" saves in the settings file.
#include "ZevPanelTest.h"

#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <string>
#include <thread>

namespace {

constexpr ZevPanelTest::Area c_yearDown { 24, 160, 122, 36 };
constexpr ZevPanelTest::Area c_nextDateFormat { 591, 256, 185, 40 };
constexpr ZevPanelTest::Area c_setClock { 213, 412, 185, 56 };
constexpr ZevPanelTest::Area c_done { 536, 412, 240, 56 };
constexpr const char* c_hostActions = "/var/log/hostActions.log";
constexpr const char* c_clockLine = "set system clock and RTC to local time ";

class ZevSetupTime : public ZevPanelTest {
protected:
    // A press on a field's key, once the page shows its new value.
    bool steps(const Area& area)
    {
        return changesScreen([&] { press(area); }, testDeadlineMs(10000));
    }
    // Waits for done within ms (scaled); a panel that has ended ends the wait.
    template <class Done> bool waitFor(int ms, Done done)
    {
        bool ended = false;
        const bool met = eventually(
            [&] {
                if (done())
                    return true;
                ended = zev->wait(std::chrono::milliseconds(0)) != -1;
                return ended;
            },
            std::chrono::milliseconds(ms), std::chrono::milliseconds(100));
        return met && !ended;
    }
    std::vector<GfRgb> screen()
    {
        int width = 0;
        int height = 0;
        return shoot(sysroot.path("/tmp/time.png"), &width, &height);
    }
    static int settingOf(const std::string& settings, const std::string& key)
    {
        const std::string open = "<" + key + ">";
        const auto at = settings.find(open);
        return at == std::string::npos ? -1 : std::atoi(settings.c_str() + at + open.size());
    }
};

TEST_F(ZevSetupTime, TheClockIsSetFromThePageAndReportedToTheMaster)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor(30000, [&] { return output().find("IMXSetup::realize") != std::string::npos; })) << output();
    const std::vector<GfRgb> home = steady(
        std::chrono::milliseconds(200), testDeadlineMs(30000), [&] { return screen(); },
        [](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(home.empty()) << output();
    command("PAGE-__time");
    const std::vector<GfRgb> page = steady(
        std::chrono::milliseconds(200), testDeadlineMs(30000), [&] { return screen(); },
        [&](const std::vector<GfRgb>& picture) { return picture != home; });
    ASSERT_FALSE(page.empty()) << "the date and time page did not come\n" << output();

    const std::time_t now = std::time(nullptr);
    struct tm local { };
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900 - 1;
    ASSERT_TRUE(steps(c_yearDown)) << output();
    press(c_setClock);
    ASSERT_TRUE(waitFor(10000,
        [&] {
            return sysroot.read(c_hostActions).find(c_clockLine + std::to_string(year) + "-") != std::string::npos;
        }))
        << sysroot.read(c_hostActions) << output();
    ASSERT_TRUE(waitMaster("log=rx:SetTimeDate_DM", testDeadlineMs(10000))) << output();
    const auto report = ask("master-last name=SetTimeDate_DM");
    EXPECT_EQ(report.number("year"), year);
    EXPECT_EQ(report.number("month"), local.tm_mon + 1);

    const int before = settingOf(sysroot.read(c_settingsFile), "dateformat");
    ASSERT_TRUE(steps(c_nextDateFormat)) << output();
    press(c_done);
    ASSERT_TRUE(waitFor(10000, [&] {
        return settingOf(sysroot.read(c_settingsFile), "dateformat") == (before < 1 || before >= 8 ? 1 : before + 1);
    })) << sysroot.read(c_settingsFile);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

} // namespace
