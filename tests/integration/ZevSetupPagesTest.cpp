// The setup pages' platform duties in the running panel: removable media
// seen through the hot-plug watcher (at most nine packages offered), the
// message of a failed upgrade shown once at power-up, and the expansion
// box's VLAN link brought up at start when the box is enabled (recorded,
// never run on this machine), and the SIP page showing what the master's
// "^PHN-SETUP-" words stored.
#include "ZevPanelTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class ZevSetupPages : public ZevPanelTest {
protected:
    void SetUp() override
    {
        ZevPanelTest::SetUp();
        std::filesystem::create_directories(sysroot.path("/var/run"));
        std::filesystem::create_directories(sysroot.path("/opt/upgrade"));
    }
    // The count of lines of the log holding text, once it reaches count;
    // what it is at the deadline otherwise.
    size_t waitCount(const std::string& text, size_t count, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const std::string log = output();
            size_t found = 0;
            for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
                ++found;
            if (found >= count || Clock::now() > end || zev->wait(std::chrono::milliseconds(0)) != -1)
                return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // zev online with these settings and its setup pages up, showing
    // "__setupSip"; the screen then, empty when the page did not come.
    std::vector<GfRgb> startOnTheSipPage(
        const std::vector<std::pair<std::string, std::string>>& keys, ZevLinkDeadline& deadline);
    // What the hot-plug scripts do when a drive is mounted: its entry in
    // "/var/run" written.
    void announceDrive(const std::string& name)
    {
        std::ofstream(sysroot.path("/var/run/" + name), std::ios::app) << "mounted\n";
    }
    // The last step the diagnostics page logged, once one more than seen
    // has come.
    std::string nextStep(size_t& seen, int ms)
    {
        const std::string text = "SetupDiagnostics::timerDone ";
        if (waitCount(text, seen + 1, ms) < seen + 1)
            return std::string();
        const std::string log = output();
        size_t at = std::string::npos;
        size_t count = 0;
        for (size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) {
            if (++count == seen + 1)
                at = p;
        }
        ++seen;
        return log.substr(at + text.size(), log.find('\n', at) - at - text.size());
    }
};

// "Start" and "Stop" of the master-link test on "__setupDiagnostics".
constexpr ZevPanelTest::Area c_startTest { 24, 340, 240, 64 };
constexpr ZevPanelTest::Area c_stopTest { 280, 340, 240, 64 };
// "Choose pages" of "__setupUserPages", the first row and "Install" of the
// popup "__userPageSelect".
constexpr ZevPanelTest::Area c_choosePages { 24, 230, 364, 64 };
constexpr ZevPanelTest::Area c_firstRow { 120, 36, 560, 34 };
constexpr ZevPanelTest::Area c_install { 410, 390, 270, 56 };
// "+" and "Done" of "__setupCache".
constexpr ZevPanelTest::Area c_cacheSizeUp { 552, 96, 74, 42 };
constexpr ZevPanelTest::Area c_cacheDone { 536, 390, 240, 64 };
// The hit sound's button on "__setupSounds".
constexpr ZevPanelTest::Area c_hitSound { 260, 100, 360, 42 };
// Inside the URL's frame and the stream's stop on "__setupStreamingVideo".
constexpr ZevPanelTest::Area c_streamUrlText { 32, 342, 400, 24 };
constexpr ZevPanelTest::Area c_streamStop { 24, 412, 176, 44 };
// The labels and values of "__setupSip", and "Password 5 set" with its
// switch on "__setupPasswords".
constexpr ZevPanelTest::Area c_sipFields { 24, 84, 752, 280 };
constexpr ZevPanelTest::Area c_password5Set { 408, 274, 368, 44 };
// The password, port and name of "__setupWebControl" (the network type
// below them follows the machine's interfaces) and the first row of
// "__setupUserAccess".
constexpr ZevPanelTest::Area c_webFields { 232, 84, 544, 136 };
constexpr ZevPanelTest::Area c_firstUser { 24, 84, 668, 40 };
// "Table latch" of "__setupUserAccess" and the latch's state beside it,
// which shows level 448.
constexpr ZevPanelTest::Area c_tableLatchKey { 296, 340, 140, 44 };
// The name field of the first row: the demo's user in light text once the
// list is filled (the row's other pixels show the page's gradient).
constexpr ZevPanelTest::Area c_firstUserName { 24, 84, 400, 40 };
constexpr ZevPanelTest::Area c_tableLatchState { 444, 340, 72, 44 };
// A page reached with "PAGE-", the area its page manager fills and the
// golden crop of it.
struct Page {
    const char* name;
    ZevPanelTest::Area area;
    const char* golden;
};

constexpr const char* c_settingsShot = "/tmp/settings.png";
constexpr const char* c_settingsCrop = "/tmp/settings_crop.png";

std::vector<GfRgb> ZevSetupPages::startOnTheSipPage(
    const std::vector<std::pair<std::string, std::string>>& keys, ZevLinkDeadline& deadline)
{
    std::string settings = sysroot.read(c_settingsFile);
    for (const auto& [key, value] : keys)
        setLocalKey(settings, key, value);
    sysroot.write(c_settingsFile, settings);
    startOnline(deadline);
    if (HasFatalFailure())
        return {};
    EXPECT_EQ(waitCount("IMXSetup::realize", 1, testDeadlineMs(30000)), 1u) << output();
    const std::string shot = sysroot.path(c_settingsShot);
    int width = 0;
    int height = 0;
    const std::vector<GfRgb> home = steady(
        std::chrono::milliseconds(400), testDeadlineMs(30000), [&] { return shoot(shot, &width, &height); },
        [](const std::vector<GfRgb>&) { return true; });
    if (home.empty()) {
        ADD_FAILURE() << "no steady picture of the power-up page\n" << output();
        return {};
    }
    command("PAGE-__setupSip");
    std::vector<GfRgb> sip = nextDrawn(shot, home, c_sipFields, testDeadlineMs(30000));
    EXPECT_FALSE(sip.empty()) << "the SIP page did not come\n" << output();
    return sip;
}

TEST_F(ZevSetupPages, ADriveOffersAtMostNinePackagesAndTheFailedUpgradeIsShownOnce)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    sysroot.write("/opt/upgrade/error", "rootfs: checksum mismatch\n");
    std::string settings = sysroot.read(c_settingsFile);
    setLocalKey(settings, "breakoutBoxEnable", "1");
    sysroot.write(c_settingsFile, settings);
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(waitCount("IMXSetup::realize", 1, testDeadlineMs(30000)), 1u) << output();

    // Shown at power-up and gone, so the next start shows nothing.
    EXPECT_EQ(waitCount("IMXSetup::showUpgradeError: the last firmware upgrade failed", 1, testDeadlineMs(30000)), 1u)
        << output();
    const auto gone = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (std::filesystem::exists(sysroot.path("/opt/upgrade/error")) && Clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(sysroot.path("/opt/upgrade/error")));

    // The box's link: a command that would change this machine, recorded.
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    while (sysroot.read("/var/log/hostActions.log").find("ifup eth0.269") == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(sysroot.read("/var/log/hostActions.log").find("ifup eth0.269"), std::string::npos)
        << sysroot.read("/var/log/hostActions.log") << output();

    // The first announcement names the folder the panel looks in.
    announceDrive("sdb1");
    ASSERT_EQ(waitCount("IMXSetup::userPageDownloadReady: unable to open dir", 1, testDeadlineMs(20000)), 1u)
        << output();
    std::smatch folder;
    const std::string log = output();
    ASSERT_TRUE(std::regex_search(log, folder, std::regex("unable to open dir (/mnt/user_sdb1/[^\\s]*)")));
    std::filesystem::create_directories(sysroot.path(folder[1].str()));
    for (int i = 0; i < 11; ++i)
        std::ofstream(sysroot.path(folder[1].str() + "/pages" + std::to_string(i) + ".vw9")) << "package";
    std::ofstream(sysroot.path(folder[1].str() + "/UPPER.VW9")) << "package";
    std::ofstream(sysroot.path(folder[1].str() + "/notes.txt")) << "text";

    announceDrive("sdb1");
    EXPECT_EQ(
        waitCount("IMXSetup::userPageDownloadReady: too many user pages in dir, skipping", 3, testDeadlineMs(20000)),
        3u)
        << output();
    EXPECT_EQ(waitCount("IMXSetup::userPageDownloadReady: adding user page", 9, 0), 9u) << output();
    EXPECT_EQ(output().find("notes.txt"), std::string::npos);

    zev->signal(SIGTERM);
    const int status = zev->wait(std::chrono::seconds(30));
    const std::string all = output();
    EXPECT_EQ(status, 0) << all.substr(all.size() > 6000 ? all.size() - 6000 : 0);
    // Destroying the setup pages removes the link again.
    EXPECT_NE(sysroot.read("/var/log/hostActions.log").find("vconfig rem eth0.269"), std::string::npos)
        << sysroot.read("/var/log/hostActions.log");
}

// The text a failed upgrade left is shown as it was written, one line under
// the other, below the message's own heading.
TEST_F(ZevSetupPages, AFailedUpgradeShowsItsErrorLineByLine)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    sysroot.write("/opt/upgrade/error", "rootfs: checksum mismatch\nkernel: kept\n");
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(waitCount("IMXSetup::showUpgradeError: the last firmware upgrade failed", 1, testDeadlineMs(30000)), 1u)
        << output();
    // The message field of "__warningMessage".
    EXPECT_TRUE(restsShowing("integration/setup_upgrade_error.png", Area { 120, 120, 560, 170 }, testDeadlineMs(30000)))
        << output();

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

// The project's texts reach the status page as the project holds them: a
// comment of two lines shows two lines.
TEST_F(ZevSetupPages, TheProjectCommentKeepsItsLines)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    const std::string project = "/opt/qel/user/QELPanel/prj.leq";
    std::string text = sysroot.read(project);
    const std::regex comment("<jobComment>[^<]*</jobComment>");
    ASSERT_TRUE(std::regex_search(text, comment)) << text.substr(0, 600);
    text = std::regex_replace(text, comment, "<jobComment>Lobby panel\nsecond floor</jobComment>");
    sysroot.write(project, text);
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(waitCount("IMXSetup::realize", 1, testDeadlineMs(30000)), 1u) << output();
    ASSERT_TRUE(changesScreen([&] { command("PAGE-__setupStatusProject"); }, testDeadlineMs(20000))) << output();
    // The comment's field.
    EXPECT_TRUE(restsShowing("integration/setup_status_comment.png", Area { 128, 334, 648, 42 }, testDeadlineMs(20000)))
        << output();

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

// The master-link test counts the master's answers each second: none missed
// while it answers each request as a master does ("On time"), one more a step
// once it falls silent.
TEST_F(ZevSetupPages, TheMasterLinkTestCountsAnAnsweringAndASilentMaster)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(waitCount("IMXSetup::realize", 1, testDeadlineMs(30000)), 1u) << output();
    // A touch takes once the page is drawn.
    ASSERT_TRUE(changesScreen([&] { command("PAGE-__setupDiagnostics"); }, testDeadlineMs(20000))) << output();
    ASSERT_GE(waitCount("__setupDiagnostics", 1, testDeadlineMs(20000)), 1u) << output();
    press(c_startTest);

    // The master answers each request the step sends, so the next step
    // counts it.
    size_t seen = 0;
    ASSERT_FALSE(nextStep(seen, testDeadlineMs(10000)).empty()) << output();
    for (int i = 0; i < 3; ++i) {
        const std::string step = nextStep(seen, testDeadlineMs(10000));
        ASSERT_FALSE(step.empty()) << output();
        EXPECT_NE(step.find("in a row 0"), std::string::npos) << step;
    }
    // Silent from here: the request the last step logged may have been
    // answered still, so the first miss is one step later or two.
    ask("master-status on=0");
    std::string step;
    for (int i = 0; i < 3 && step.find("in a row 1") == std::string::npos; ++i)
        step = nextStep(seen, testDeadlineMs(10000));
    ASSERT_NE(step.find("in a row 1"), std::string::npos) << step;
    std::vector<unsigned> missed;
    for (int i = 1; i <= 3; ++i) {
        if (i > 1)
            step = nextStep(seen, testDeadlineMs(10000));
        EXPECT_NE(step.find("in a row " + std::to_string(i)), std::string::npos) << step;
        std::smatch number;
        ASSERT_TRUE(std::regex_search(step, number, std::regex("missed ([0-9]+)"))) << step;
        missed.push_back(std::stoul(number[1]));
    }
    EXPECT_EQ(missed[1], missed[0] + 1);
    EXPECT_EQ(missed[2], missed[1] + 1);
    // The master heard one request a step.
    EXPECT_TRUE(waitMaster("log=MasterStatusRequest_DM", testDeadlineMs(5000)));

    press(c_stopTest);
    const size_t stopped = waitCount("SetupDiagnostics::timerDone ", 100, 2500);
    EXPECT_EQ(waitCount("SetupDiagnostics::timerDone ", 100, 2500), stopped) << "the test goes on after Stop";

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

// "Connection logs" of "__setupDiagnostics" opens the log, whose first line
// (the state of level 112's first page) and position show what the
// diagnostics page wrote.
// The light pixels of an area: text is drawn in white on the setup pages'
// dark ground.
long lit(const std::vector<GfRgb>& pixels)
{
    return std::count_if(pixels.begin(), pixels.end(),
        [](GfRgb p) { return ((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p & 0xFF) > 0xC0; });
}

constexpr ZevPanelTest::Area c_connectionLogs { 24, 412, 240, 56 };
constexpr ZevPanelTest::Area c_firstLogLine { 24, 80, 752, 32 };
constexpr ZevPanelTest::Area c_logPosition { 600, 24, 176, 40 };

TEST_F(ZevSetupPages, TheConnectionLogShowsItsFirstPage)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(waitCount("IMXSetup::realize", 1, testDeadlineMs(30000)), 1u) << output();
    command("PAGE-__setupDiagnostics");
    ASSERT_GE(waitCount("Panel::switchNavFocusToPage: [__setupDiagnostics]", 1, testDeadlineMs(20000)), 1u) << output();
    press(c_connectionLogs);
    ASSERT_GE(waitCount("Panel::switchNavFocusToPage: [__setupConnectionLogs]", 1, testDeadlineMs(20000)), 1u)
        << output();
    // Text is drawn in white on the page's dark ground: a light pixel in both
    // fields once the page stands.
    const std::string shot = sysroot.path("/tmp/logs.png");
    const std::vector<GfRgb> line = steady(
        std::chrono::milliseconds(400), testDeadlineMs(20000), [&] { return shootArea(shot, c_firstLogLine); },
        [&](const std::vector<GfRgb>& pixels) { return lit(pixels) > 0; });
    EXPECT_FALSE(line.empty()) << "no text on the first log line\n" << output();
    const std::vector<GfRgb> position = shootArea(shot, c_logPosition);
    EXPECT_GT(lit(position), 0) << "no page position";

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

// A package chosen from the drive's list goes to the extractor as one quoted
// word, whatever its name holds; the extraction (recorded here, never run)
// counts as done and the program ends to start again with the new pages.
TEST_F(ZevSetupPages, APackageFromTheDriveIsInstalledThroughTheExtractor)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(waitCount("IMXSetup::realize", 1, testDeadlineMs(30000)), 1u) << output();
    announceDrive("sdc1");
    ASSERT_EQ(waitCount("IMXSetup::userPageDownloadReady: unable to open dir", 1, testDeadlineMs(20000)), 1u)
        << output();
    std::smatch folder;
    const std::string log = output();
    ASSERT_TRUE(std::regex_search(log, folder, std::regex("unable to open dir (/mnt/user_sdc1/[^\\s]*)")));
    const std::string name = "new pages; touch $(echo pwned).vw9";
    std::filesystem::create_directories(sysroot.path(folder[1].str()));
    std::ofstream(sysroot.path(folder[1].str() + "/" + name)) << "package";
    announceDrive("sdc1");
    ASSERT_EQ(waitCount("IMXSetup::userPageDownloadReady: adding user page", 1, testDeadlineMs(20000)), 1u) << output();

    // Each touch once what the one before brought is drawn: the page, the
    // list of packages (a popup that slides in) and the chosen row.
    ASSERT_TRUE(changesScreen([&] { command("PAGE-__setupUserPages"); }, testDeadlineMs(20000))) << output();
    ASSERT_GE(waitCount("__setupUserPages", 1, testDeadlineMs(20000)), 1u) << output();
    ASSERT_TRUE(openedOnScreen(
        "__userPageSelect", [&] { press(c_choosePages); }, testDeadlineMs(10000)))
        << output();
    ASSERT_EQ(waitCount("IMXSetup::checkChannelInput: adding user page", 1, testDeadlineMs(10000)), 1u) << output();
    ASSERT_TRUE(changesScreen([&] { press(c_firstRow); }, testDeadlineMs(10000))) << output();
    ASSERT_EQ(waitCount("setting Selected Page 1", 1, testDeadlineMs(10000)), 1u) << output();
    press(c_install);

    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(30000))), 0) << output();
    EXPECT_NE(output().find("User pages downloaded"), std::string::npos) << output();
    const std::string recorded = sysroot.read("/var/log/hostActions.log");
    const std::string package = sysroot.path(folder[1].str() + "/" + name);
    EXPECT_NE(recorded.find("/bin/extractor -d " + sysroot.path("/opt/qel/user/QELPanel/") + " -t '" + package + "'"),
        std::string::npos)
        << recorded;
}

// The flash cache's size keys step as the free flash allows, and the new
// size is kept when the installer leaves the setup pages.
TEST_F(ZevSetupPages, TheCacheSizeStepsByTheFreeFlash)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(waitCount("SetupCache::realize flash limit", 1, testDeadlineMs(30000)), 1u) << output();
    std::smatch range;
    const std::string log = output();
    ASSERT_TRUE(
        std::regex_search(log, range, std::regex("flash limit ([0-9]+) MB: step ([0-9]+) MB, largest ([0-9]+) MB")));
    const unsigned limit = std::stoul(range[1]);
    const unsigned step = std::stoul(range[2]);
    const unsigned largest = std::stoul(range[3]);
    // The steps of the free space, and the largest size a half step below it.
    struct Band {
        unsigned from, step, half;
    };
    unsigned expectedStep = 0;
    unsigned expectedLargest = 0;
    for (const Band& band : { Band { 2000, 200, 100 }, Band { 1000, 100, 50 }, Band { 500, 50, 25 },
             Band { 250, 20, 10 }, Band { 100, 10, 5 }, Band { 10, 5, 2 } }) {
        if (limit >= band.from) {
            expectedStep = band.step;
            expectedLargest = (limit - band.half) / band.step * band.step;
            break;
        }
    }
    EXPECT_EQ(step, expectedStep);
    EXPECT_EQ(largest, expectedLargest);

    // Each touch once what the one before brought is drawn: the page, then
    // the new size.
    ASSERT_TRUE(changesScreen([&] { command("PAGE-__setupCache"); }, testDeadlineMs(20000))) << output();
    ASSERT_GE(waitCount("__setupCache", 1, testDeadlineMs(20000)), 1u) << output();
    ASSERT_TRUE(changesScreen([&] { press(c_cacheSizeUp); }, testDeadlineMs(10000))) << output();
    press(c_cacheDone);
    const std::string wanted = "<nvCacheSize>" + std::to_string(largest >= step ? step : 0) + "</nvCacheSize>";
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (sysroot.read(c_settingsFile).find(wanted) == std::string::npos && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(sysroot.read(c_settingsFile).find(wanted), std::string::npos) << sysroot.read(c_settingsFile);

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

// The hit sound's button steps through the system sounds sorted by name,
// then the project's own, and wraps; each step plays its file.
TEST_F(ZevSetupPages, TheHitSoundStepsThroughSortedSoundsAndWraps)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    const std::string system = sysroot.path("/opt/qel/user/__system/graphics/sounds/");
    const std::string project = sysroot.path("/opt/qel/user/QELPanel/sounds/");
    std::filesystem::create_directories(system);
    std::filesystem::create_directories(project);
    for (const std::string& file : { system + "singleBeep2.wav", system + "singleBeep10.wav",
             system + "singleBeep1.wav", project + "customSingle.wav" }) {
        const std::string line = "sox -q -n -r 8000 -c 1 '" + file + "' synth 0.05 sine 440";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(waitCount("IMXSetup::realize", 1, testDeadlineMs(30000)), 1u) << output();
    // A touch takes once the page is drawn.
    ASSERT_TRUE(changesScreen([&] { command("PAGE-__setupSounds"); }, testDeadlineMs(20000))) << output();
    ASSERT_GE(waitCount("__setupSounds", 1, testDeadlineMs(20000)), 1u) << output();

    const std::vector<std::string> played { system + "singleBeep10.wav", system + "singleBeep2.wav",
        project + "customSingle.wav", system + "singleBeep1.wav" };
    const std::string text = "SoundManager::playSound: filename [";
    const size_t before = waitCount(text, 0, 0);
    for (size_t i = 0; i < played.size(); ++i) {
        press(c_hitSound);
        ASSERT_EQ(waitCount(text, before + i + 1, testDeadlineMs(10000)), before + i + 1) << output();
    }
    const std::string log = output();
    size_t at = 0;
    for (size_t i = 0; i < before; ++i)
        at = log.find(text, at) + 1;
    for (const std::string& file : played) {
        at = log.find(text, at);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(log.substr(at + text.size(), file.size() + 1), file + "]");
        ++at;
    }

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

// A sound's name is shown as the file names it, up to its first dot: a line
// end in the name breaks the line on the button, as in any other text.
TEST_F(ZevSetupPages, TheHitSoundShowsItsFileNameAsItIs)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    const std::string system = sysroot.path("/opt/qel/user/__system/graphics/sounds/");
    std::filesystem::create_directories(system);
    const std::string line = "sox -q -n -r 8000 -c 1 '" + system + "singleBeep\nKitchen.wav' synth 0.05 sine 440";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(waitCount("IMXSetup::realize", 1, testDeadlineMs(30000)), 1u) << output();
    ASSERT_TRUE(changesScreen([&] { command("PAGE-__setupSounds"); }, testDeadlineMs(20000))) << output();
    EXPECT_TRUE(restsShowing("integration/setup_sound_name_lines.png", c_hitSound, testDeadlineMs(20000))) << output();

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

// The streaming-video page shows the panel's own camera the setup pages
// pointed its window at; its stop clears the URL.
TEST_F(ZevSetupPages, TheStreamingVideoPageShowsItsUrlUntilStopped)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(waitCount("IMXSetup::realize", 1, testDeadlineMs(30000)), 1u) << output();
    ASSERT_TRUE(
        flipShowing("__setupStreamingVideo", sysroot.path("/tmp/stream.png"), c_streamUrlText, testDeadlineMs(30000)))
        << output();
    press(c_streamStop);
    EXPECT_TRUE(steadyShowing(sysroot.path("/tmp/stream-stopped.png"), c_streamUrlText, false, testDeadlineMs(30000)))
        << output();

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

// "__setupSip" and "__setupPasswords", reached with "PAGE-": the SIP page
// shows the stored settings (the password only as stars), the passwords
// page lights "Password 5 set" for the demo's Password 5, the web-control
// page and the user access list show the demo's settings and user.
TEST_F(ZevSetupPages, TheSipAndPasswordPagesShowTheStoredSettings)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    const std::vector<GfRgb> sip
        = startOnTheSipPage({ { "sipProxyAddress", "sip.example.test" }, { "sipPortNumber", "5062" },
                                { "sipUserName", "lobby" }, { "sipPassword", "s3cret" } },
            deadline);
    ASSERT_FALSE(sip.empty());
    const std::string shot = sysroot.path(c_settingsShot);
    const std::string crop = sysroot.path(c_settingsCrop);
    int width = 0;
    int height = 0;
    const std::vector<GfRgb> fields = shootArea(shot, c_sipFields);
    ASSERT_TRUE(golden::writePng(crop, fields.data(), c_sipFields.width, c_sipFields.height, c_sipFields.width * 4));
    EXPECT_TRUE(golden::fileMatches("integration/settings_sip_fields.png", crop));

    command("PAGE-__setupPasswords");
    ASSERT_FALSE(nextDrawn(shot, sip, c_password5Set, testDeadlineMs(30000)).empty())
        << "the passwords page did not come\n"
        << output();
    const std::vector<GfRgb> set = shootArea(shot, c_password5Set);
    ASSERT_TRUE(
        golden::writePng(crop, set.data(), c_password5Set.width, c_password5Set.height, c_password5Set.width * 4));
    EXPECT_TRUE(golden::fileMatches("integration/settings_password5_set.png", crop));

    // The web-control page fills in the demo's settings; the user access
    // list shows the demo's one user with the code hidden.
    std::vector<GfRgb> before = shoot(shot, &width, &height);
    for (const Page& next : { Page { "__setupWebControl", c_webFields, "integration/settings_web_fields.png" },
             Page { "__setupUserAccess", c_firstUser, "integration/settings_first_user.png" } }) {
        command(std::string("PAGE-") + next.name);
        before = nextDrawn(shot, before, next.area, testDeadlineMs(30000));
        ASSERT_FALSE(before.empty()) << next.name << " did not come\n" << output();
        // The user list is filled once the page is up.
        EXPECT_TRUE(restsShowing(next.golden, next.area, testDeadlineMs(10000))) << next.name;
    }

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

// The SIP page on the screen shows the stored settings again after each of
// the master's "^PHN-SETUP-" words: the values it stored replace the old
// ones on the page, as if they had been stored from the start.
// The SIP values are shown as stored: a line end in the user name breaks
// the line on its field, as in any other text.
TEST_F(ZevSetupPages, TheSipPageShowsItsValuesAsStored)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_FALSE(startOnTheSipPage({ { "sipProxyAddress", "sip.example.test" }, { "sipPortNumber", "5062" },
                                       { "sipUserName", "front&#10;desk" }, { "sipPassword", "s3cret" } },
        deadline)
                     .empty());
    EXPECT_TRUE(restsShowing("integration/settings_sip_user_lines.png", c_sipFields, testDeadlineMs(20000)))
        << output();

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

TEST_F(ZevSetupPages, TheSipPageShowsWhatTheMastersSetupWordsStored)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    ASSERT_FALSE(startOnTheSipPage(
        { { "sipProxyAddress", "old.example.test" }, { "sipPortNumber", "5070" }, { "sipUserName", "hall" } }, deadline)
                     .empty());
    command("RXON");
    const std::string shot = sysroot.path(c_settingsShot);
    const std::string crop = sysroot.path(c_settingsCrop);
    const std::vector<GfRgb> old = shootArea(shot, c_sipFields);
    ASSERT_FALSE(old.empty());

    for (const char* word : { "PROXYADDR,sip.example.test", "PORT,5062", "USERNAME,lobby", "PASSWORD,s3cret" })
        command(std::string("^PHN-SETUP-") + word);
    // The query's answer comes after the words ahead of it have run.
    command("?PHN-PRIVACY");
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    bool answered = false;
    while (!answered && Clock::now() < end) {
        const auto last = master->ask("master-last name=Command_DM");
        answered = last.ok && last.fields.count("text") != 0 && textOf(last["text"]).rfind("^PHN-PRIVACY,", 0) == 0;
        if (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(answered) << output();
    const std::vector<GfRgb> fields = steady(
        std::chrono::milliseconds(400), testDeadlineMs(30000), [&] { return shootArea(shot, c_sipFields); },
        [&](const std::vector<GfRgb>& pixels) { return pixels != old; });
    ASSERT_FALSE(fields.empty()) << "the SIP page kept its old values\n" << output();
    ASSERT_TRUE(golden::writePng(crop, fields.data(), c_sipFields.width, c_sipFields.height, c_sipFields.width * 4));
    EXPECT_TRUE(golden::fileMatches("integration/settings_sip_fields.png", crop));

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

// The table-dock latch's key switches the latch, and the page shows its
// state as the user access list reports it on level 448: off, from the
// demo's latch on.
TEST_F(ZevSetupPages, TheTableLatchKeySwitchesTheLatchShownOnLevel448)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(waitCount("IMXSetup::realize", 1, testDeadlineMs(30000)), 1u) << output();
    const std::string shot = sysroot.path("/tmp/latch.png");
    const std::string crop = sysroot.path("/tmp/latch_crop.png");
    // The page manager has filled the page (and sent the latch's level) once
    // the first row, the demo's user, looks other than the empty second row.
    ASSERT_TRUE(flipShowing("__setupUserAccess", shot, c_firstUser, testDeadlineMs(30000))) << output();
    // The page manager sends the latch's level after the list: the latch
    // shows it (on) once it is no longer in the off state it has until then
    // and that the press gives it. One picture for the rows and the latch:
    // shots apart are of moments apart.
    int offWidth = 0;
    int offHeight = 0;
    std::vector<GfRgb> off = golden::readPng(
        std::string(ZEV_REF_IMGS) + "/integration/settings_table_latch_off.png", &offWidth, &offHeight);
    ASSERT_FALSE(off.empty());
    for (GfRgb& pixel : off)
        pixel &= 0x00FFFFFFu;
    int width = 0;
    int height = 0;
    const std::vector<GfRgb> filled = steady(
        std::chrono::milliseconds(400), testDeadlineMs(30000), [&] { return shoot(shot, &width, &height); },
        [&](const std::vector<GfRgb>& screen) {
            return lit(areaOf(screen, width, height, c_firstUserName)) > 0
                && areaOf(screen, width, height, c_tableLatchState) != off;
        });
    ASSERT_FALSE(filled.empty()) << "the user access list and the latch were not filled\n" << output();
    const std::vector<GfRgb> latched = areaOf(filled, width, height, c_tableLatchState);
    ASSERT_FALSE(latched.empty());
    press(c_tableLatchKey);
    const std::vector<GfRgb> switched = steady(
        std::chrono::milliseconds(400), testDeadlineMs(30000), [&] { return shootArea(shot, c_tableLatchState); },
        [&](const std::vector<GfRgb>& area) { return area != latched; });
    ASSERT_FALSE(switched.empty()) << "the latch's state did not change\n" << output();
    ASSERT_TRUE(golden::writePng(
        crop, switched.data(), c_tableLatchState.width, c_tableLatchState.height, c_tableLatchState.width * 4));
    EXPECT_TRUE(golden::fileMatches("integration/settings_table_latch_off.png", crop));

    zev->signal(SIGTERM);
    zev->wait(std::chrono::seconds(30));
}

} // namespace
