// The setup pages in the running panel: zev on the demo's root, the setup
// button of the power-up page touched, and the setup page on the frame buffer
// showing what the setup object put on its port-0 buttons at realisation and
// from its timers (screen size, audio device, remote-access label, the CPU
// load of the root's "/proc/loadavg"), as the committed picture has it.
#include "ZevPanelTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

constexpr std::chrono::milliseconds c_shotInterval { 200 };
// The setup button of the demo's "Home" page.
constexpr ZevPanelTest::Area c_setupButton { 536, 222, 240, 110 };
// "Protected" of the setup page (channel 77, which asks for Password 5) and
// "Done" of "__protected"; the keys 1, 9, 8 and OK of the private keypad.
constexpr ZevPanelTest::Area c_protectedButton { 408, 344, 176, 60 };
constexpr ZevPanelTest::Area c_protectedDoneButton { 536, 340, 240, 64 };
constexpr ZevPanelTest::Area c_keypadOne { 264, 142, 84, 50 };
constexpr ZevPanelTest::Area c_keypadNine { 452, 262, 84, 50 };
constexpr ZevPanelTest::Area c_keypadEight { 358, 262, 84, 50 };
constexpr ZevPanelTest::Area c_keypadOk { 452, 322, 84, 50 };
// The private keypad, which slides in over the setup page.
constexpr const char* c_passcodePopup = "__keypadPrivate";
constexpr const char* c_cpuLoadLine = "CPU load is 0.15, 0.10, 0.05";
// "Status" (channel 1212) and "Colour" (channel 68) of the setup page, "Back"
// of the status page; on the colour picker popup the first swatch (channel
// 191), "Use" (192) and "Close" (194).
constexpr ZevPanelTest::Area c_statusButton { 483, 272, 140, 60 };
constexpr ZevPanelTest::Area c_colourButton { 636, 272, 140, 60 };
constexpr ZevPanelTest::Area c_statusBackButton { 600, 340, 176, 56 };
constexpr ZevPanelTest::Area c_redSwatch { 120, 300, 60, 44 };
constexpr ZevPanelTest::Area c_useButton { 280, 360, 180, 48 };
constexpr ZevPanelTest::Area c_pickerCloseButton { 480, 360, 180, 48 };
constexpr int c_colorPickedEvent = 1101;
// The memory and storage fields of the status page: the machine's own
// figures, which no two runs share; the picture has them blanked.
constexpr ZevPanelTest::Area c_memoryField { 444, 84, 332, 42 };
constexpr ZevPanelTest::Area c_storageField { 444, 134, 332, 42 };
constexpr GfRgb c_blanked = 0xFF101010u;
// The host name and the master's port of the network page, 800x480.
constexpr ZevPanelTest::Area c_hostNameField { 184, 264, 204, 30 };
constexpr ZevPanelTest::Area c_masterPortField { 572, 230, 204, 30 };
// Inside the status line's and the device number's frames, and a row of
// pixels across the site survey key's text (the background shows no text
// where the key is hidden).
constexpr ZevPanelTest::Area c_statusText { 30, 408, 388, 20 };
constexpr ZevPanelTest::Area c_deviceNumberText { 578, 338, 192, 20 };
constexpr ZevPanelTest::Area c_siteSurveyTextRow { 44, 458, 140, 1 };
// A row across the text of the key in the protected page's subpage viewer.
constexpr ZevPanelTest::Area c_calibrationKeyText { 600, 44, 176, 1 };

class ZevSetup : public ZevPanelTest {
protected:
    std::vector<GfRgb> screen(int* width, int* height) { return shoot(sysroot.path("/tmp/setup.png"), width, height); }

    // The picture with the areas painted over, saved as file.
    bool saveBlanked(
        std::vector<GfRgb> picture, int width, int height, const std::vector<Area>& areas, const std::string& file)
    {
        for (const Area& area : areas) {
            for (int y = area.top; y < area.top + area.height && y < height; ++y)
                for (int x = area.left; x < area.left + area.width && x < width; ++x)
                    picture[static_cast<size_t>(y) * width + x] = c_blanked;
        }
        return golden::writePng(file, picture.data(), width, height, width * 4);
    }

    // An area of the 800x480 page where a screen width x height has it.
    static Area onScreen(const Area& area, int width, int height)
    {
        auto x = [&](int value) { return (value * width + 400) / 800; };
        auto y = [&](int value) { return (value * height + 240) / 480; };
        return Area { x(area.left), y(area.top), x(area.left + area.width) - x(area.left),
            y(area.top + area.height) - y(area.top) };
    }

    // The log once it holds line; false at the deadline.
    bool waitOutput(const std::string& line, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (output().find(line) == std::string::npos) {
            if (Clock::now() > end || zev->wait(std::chrono::milliseconds(0)) != -1)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }

    // Sends the master's line that shows (shown) or hides popup, and waits
    // until the program has ended that show or hide. A popup with an effect
    // slides or fades in steps a loaded machine may hold for longer than two
    // shots apart, so a picture unchanged from one shot to the next is no
    // sign that the popup is in place, or gone.
    bool popupCommand(const std::string& line, const std::string& popup, bool shown, int ms)
    {
        if (shown)
            return openedOnScreen(
                popup, [&] { command(line); }, ms);
        const std::string detach = "Popup::detachPopup " + popup + " @ ";
        const std::string effectEnd = "PageView::setEffect(0) " + popup + "\n";
        const size_t hides = outputCount(detach);
        const size_t effectEnds = outputCount(effectEnd);
        command(line);
        if (!waitOutputCount(detach, hides + 1, ms))
            return false;
        // The hide's line names its effect: without one the popup is gone
        // by then.
        const std::string log = output();
        const size_t kind = log.find(" eff=", log.rfind(detach));
        if (kind == std::string::npos || std::atoi(log.c_str() + kind + 5) == 0)
            return true;
        return waitOutputCount(effectEnd, effectEnds + 1, ms);
    }
};

TEST_F(ZevSetup, TheSetupButtonOpensThePagesWithThePanelsOwnInformation)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    // The setup object is realised and its CPU-load timer has run once.
    ASSERT_TRUE(waitOutput("IMXSetup::realize", testDeadlineMs(30000))) << output();
    ASSERT_TRUE(waitOutput(c_cpuLoadLine, testDeadlineMs(30000))) << output();

    int width = 0;
    int height = 0;
    const std::vector<GfRgb> home = steady(
        c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();

    press(c_setupButton);

    const std::vector<GfRgb> setup = steady(
        c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [&](const std::vector<GfRgb>& picture) { return picture != home; });
    ASSERT_FALSE(setup.empty()) << "the setup page did not come\n" << output();
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(golden::fileMatches("integration/setup_page.png", sysroot.path("/tmp/setup.png")));

    // "Protected" asks for Password 5 first: the demo's is all digits, so
    // the private keypad comes with the prompt "Password" over the setup page;
    // its keys take touches once it is on screen.
    ASSERT_TRUE(openedOnScreen(
        c_passcodePopup, [&] { press(c_protectedButton); }, testDeadlineMs(30000)))
        << "no passcode was asked for\n"
        << output();
    std::vector<GfRgb> typed = steady(
        c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [&](const std::vector<GfRgb>& picture) { return picture != setup; });
    ASSERT_FALSE(typed.empty()) << "no passcode was asked for\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/setup_protected_passcode.png", sysroot.path("/tmp/setup.png")));
    // The demo's Password 5, "1988", one key at a time as the entry shows it.
    for (const Area& key : { c_keypadOne, c_keypadNine, c_keypadEight, c_keypadEight }) {
        press(key);
        typed = steady(
            c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
            [&](const std::vector<GfRgb>& picture) { return picture != typed; });
        ASSERT_FALSE(typed.empty()) << "the keypad did not take a key\n" << output();
    }
    press(c_keypadOk);
    const std::vector<GfRgb> protectedPage = steady(
        c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [&](const std::vector<GfRgb>& picture) { return picture != typed && picture != setup; });
    ASSERT_FALSE(protectedPage.empty()) << "the protected page did not come\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/setup_protected.png", sysroot.path("/tmp/setup.png")));

    // "Done" is channel 1071 of port 0: the setup object saves and goes back
    // to the page the setup pages were entered from.
    press(c_protectedDoneButton);
    const std::vector<GfRgb> back = steady(
        c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [&](const std::vector<GfRgb>& picture) { return picture == home; });
    EXPECT_FALSE(back.empty()) << "the power-up page did not come back\n" << output();
    EXPECT_NE(output().find("checkChannelInput calling flip to page with previous page"), std::string::npos);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// Entering and leaving the setup pages with nothing changed keeps the link
// to a master on a port other than 1319 (the simulator's is a free one):
// the panel neither drops nor registers again, and still answers on it.
TEST_F(ZevSetup, LeavingTheSetupPagesUnchangedKeepsTheLinkToAMasterOnItsOwnPort)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput("IMXSetup::realize", testDeadlineMs(30000))) << output();
    ASSERT_TRUE(waitOutput("CommunicationDispatcher::masterOnline", testDeadlineMs(30000))) << output();
    const long registrations = ask("master-state").number("registrations");

    command("PAGE-__protected");
    ASSERT_TRUE(waitOutput("Panel::switchNavFocusToPage: [__protected]", testDeadlineMs(30000))) << output();
    // "Done" (channel 1071) applies the settings and leaves; a touch takes
    // only once the page is drawn.
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(30000));
    while (output().find("checkChannelInput calling flip to page with") == std::string::npos) {
        ASSERT_LT(Clock::now(), end) << output();
        press(c_protectedDoneButton);
        waitOutput("checkChannelInput calling flip to page with", 1000);
    }
    // The apply ran before the flip's line; a link it dropped reads no frame
    // after it, so an answer to this request comes on the same link.
    command("?MAC");
    EXPECT_TRUE(waitEvent(1315, testDeadlineMs(10000)).ok) << output();
    EXPECT_EQ(ask("master-state").number("registrations"), registrations);
    EXPECT_EQ(output().find("CommunicationDispatcher::masterOffline"), std::string::npos) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// The status page and the colour picker, reached through the setup page's
// own buttons: the information page manager fills the status page from the
// program, the platform and the demo's project; the colour picker answers its
// bargraphs and swatches with fills on its previews and hands the chosen
// colour to the master as custom event 1101 on port 1.
TEST_F(ZevSetup, TheStatusPageAndTheColourPickerComeFromTheSetupPage)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput("IMXSetup::realize", testDeadlineMs(30000))) << output();
    int width = 0;
    int height = 0;
    auto next = [&](const std::vector<GfRgb>& before) {
        return steady(
            c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
            [&](const std::vector<GfRgb>& picture) { return picture != before; });
    };
    const std::vector<GfRgb> home = steady(
        c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(home.empty()) << output();
    command("PAGE-__setup");
    const std::vector<GfRgb> setup = next(home);
    ASSERT_FALSE(setup.empty()) << output();

    press(c_statusButton);
    const std::vector<GfRgb> status = next(setup);
    ASSERT_FALSE(status.empty()) << "the status page did not come\n" << output();
    ASSERT_TRUE(saveBlanked(status, width, height, { c_memoryField, c_storageField }, sysroot.path("/tmp/status.png")));
    EXPECT_TRUE(golden::fileMatches("integration/setup_status.png", sysroot.path("/tmp/status.png")));
    // The storage figures were taken on the way (channel 1212), before the
    // page came.
    EXPECT_NE(output().find("totalDisk space: "), std::string::npos);

    press(c_statusBackButton);
    const std::vector<GfRgb> back = next(status);
    ASSERT_FALSE(back.empty()) << output();

    ASSERT_TRUE(openedOnScreen(
        "__colorPicker", [&] { press(c_colourButton); }, testDeadlineMs(30000)))
        << "the colour picker did not come\n"
        << output();
    const std::vector<GfRgb> picker = next(back);
    ASSERT_FALSE(picker.empty()) << "the colour picker did not come\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/setup_color_picker.png", sysroot.path("/tmp/setup.png")));

    // The swatch's colour reaches the picker's levels and texts in more
    // than one drawing pass: the screen may rest in between.
    press(c_redSwatch);
    EXPECT_TRUE(restsShowing("integration/setup_color_picked.png", Area { 0, 0, width, height }, testDeadlineMs(15000)))
        << "the swatch's colour did not reach the picker\n"
        << output();
    const std::vector<GfRgb> picked = screen(&width, &height);

    press(c_useButton);
    VorpCodecPeer::Answer event;
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (Clock::now() < end) {
        event = master->ask("master-last name=Custom_DM");
        if (event.ok && event.number("event_type") == c_colorPickedEvent)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(event.ok && event.number("event_type") == c_colorPickedEvent) << output();
    // The swatch's #E53935 as the panel keeps fills (the mark bit of blue
    // clear: #E53934), through the picker's hue, saturation and lightness
    // (1, 196, 140) and back, named as the palette names colours.
    EXPECT_EQ(event["text"], hexOf("#E43732FF"));

    press(c_pickerCloseButton);
    EXPECT_FALSE(next(picked).empty()) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// Setup pages made for a narrower screen than the panel's stand centred on
// it: their keys, and the popups they open, are where the loader's offset
// puts them (half the 80 pixels the design lacks).
TEST_F(ZevSetup, SetupPagesMadeForANarrowerScreenStandCentredOnIt)
{
    const std::string project = "/opt/qel/user/__system/pages/res800x480/prj.leq";
    std::string text = sysroot.read(project);
    const std::string designed = "<screenWidth>800</screenWidth>";
    const std::size_t at = text.find(designed);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, designed.size(), "<screenWidth>720</screenWidth>");
    sysroot.write(project, text);

    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput("Setup Page Offset (x=40, y=0). iScreenWidth=800, iScreenHeight=480", testDeadlineMs(30000)))
        << output();
    ASSERT_TRUE(waitOutput("IMXSetup::realize", testDeadlineMs(30000))) << output();
    int width = 0;
    int height = 0;
    const std::vector<GfRgb> home = steady(
        c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(home.empty()) << output();
    command("PAGE-__setup");
    const std::vector<GfRgb> setup = steady(
        c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [&](const std::vector<GfRgb>& picture) { return picture != home; });
    ASSERT_FALSE(setup.empty()) << output();

    // Right of where the design has "Colour", inside where it stands now.
    const Area moved { c_colourButton.left + c_colourButton.width, c_colourButton.top, 28, c_colourButton.height };
    ASSERT_TRUE(openedOnScreen(
        "__colorPicker", [&] { press(moved); }, testDeadlineMs(30000)))
        << "the colour key was not where the offset puts it\n"
        << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// The subpages the platform picks at realisation reach their viewers on the
// setup pages (none of its commands goes astray); one that finds no viewer
// says so. This panel's touch is not calibrated by its user: the protected
// page offers the touch test in the calibrate key's place, and its key opens
// the test.
TEST_F(ZevSetup, ThePlatformsSubpagesReachTheirViewers)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput("IMXSetup::realize TaveloX detected", testDeadlineMs(30000))) << output();
    int width = 0;
    int height = 0;
    auto next = [&](const std::function<bool(const std::vector<GfRgb>&)>& done) {
        return steady(
            c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); }, done);
    };
    const std::vector<GfRgb> home = next([](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(home.empty()) << output();
    command("PAGE-__calibrateTest");
    const std::vector<GfRgb> touchTest = next([&](const std::vector<GfRgb>& picture) { return picture != home; });
    ASSERT_FALSE(touchTest.empty()) << output();
    command("PAGE-__protected");
    ASSERT_FALSE(next([&](const std::vector<GfRgb>& picture) {
        return picture != touchTest && drawn(picture, width, height, c_calibrationKeyText);
    }).empty())
        << output();
    press({ 600, 22, 176, 44 });
    EXPECT_FALSE(next([&](const std::vector<GfRgb>& picture) { return picture == touchTest; }).empty())
        << "the touch test's key did not open it\n"
        << output();

    // The master's port has no viewer at the address of the lamp hours.
    command("^SSH-1272,__spStatusLampHours,11,0");
    const std::string astray = "AddressCommandReceiver::executeCommand no subpage viewer at port ";
    EXPECT_TRUE(waitOutput(astray + "1 address 1272", testDeadlineMs(20000))) << output();
    EXPECT_EQ(output().find(astray + "0 "), std::string::npos) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// A key of "__setup" or "__protected" and the setup page it opens; behind
// Password 5 when the key asks for it first.
struct PageKey {
    const char* from;
    ZevPanelTest::Area key;
    const char* page;
    bool asks = false;
};

// The keys of the setup page, then the installer's keys of the protected
// page (a row of four keys 192 pixels apart, three rows 72 pixels apart).
constexpr ZevPanelTest::Area protectedKey(int row, int column)
{
    return ZevPanelTest::Area { 24 + column * 192, 112 + row * 72, 176, 60 };
}
const PageKey c_pageKeys[] = {
    { "__setup", { 24, 272, 140, 60 }, "__time" },
    { "__setup", { 177, 272, 140, 60 }, "__setupSounds" },
    { "__setup", { 330, 272, 140, 60 }, "__setupPower" },
    { "__setup", c_statusButton, "__setupStatus" },
    { "__protected", protectedKey(0, 0), "__setupConnectionNetworks" },
    { "__protected", protectedKey(0, 1), "__protectedSensors" },
    { "__protected", protectedKey(0, 2), "__setupPasswords" },
    { "__protected", protectedKey(0, 3), "__setupUserAccess" },
    { "__protected", protectedKey(1, 0), "__setupWebControl" },
    { "__protected", protectedKey(1, 1), "__setupSip" },
    { "__protected", protectedKey(1, 2), "__setupSmartCard" },
    { "__protected", protectedKey(1, 3), "__setupNfc" },
    { "__protected", protectedKey(2, 0), "__setupStreamingVideo" },
    { "__protected", protectedKey(2, 1), "__setupCache" },
    { "__protected", protectedKey(2, 2), "__setupDiagnostics" },
    { "__protected", protectedKey(2, 3), "__setupUserPages" },
    { "__setupPasswords", { 408, 180, 368, 40 }, "__setupConfiguration", true },
    { "__setupConnectionNetworks", { 428, 438, 132, 40 }, "__protectedSecondaryID" },
    // The ways back: the passwords' "Back" to the protected page, the date
    // and time page's "Done" to the setup page.
    { "__setupPasswords", { 408, 412, 176, 48 }, "__protected" },
    { "__time", { 536, 412, 240, 56 }, "__setup" },
};
// The rows of the screen that hold a setup page's title, which tells the
// pages apart whatever their page managers show below it.
constexpr int c_titleRows = 76;

// Every setup page is reached by a touch of its key: the page the key brings
// shows the title the master's flip to that page shows.
TEST_F(ZevSetup, EverySetupPageComesFromItsKey)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(300000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput("IMXSetup::realize", testDeadlineMs(30000))) << output();
    int width = 0;
    int height = 0;
    auto title = [&](const std::vector<GfRgb>& picture) {
        const std::size_t end = std::min(picture.size(), static_cast<std::size_t>(width) * c_titleRows);
        return std::vector<GfRgb>(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(end));
    };
    // The title of the next steady picture for which done holds; empty at
    // the deadline.
    auto steadyTitle = [&](const std::function<bool(const std::vector<GfRgb>&)>& done) {
        const std::vector<GfRgb> picture = steady(
            c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
            [&](const std::vector<GfRgb>& shot) { return done(title(shot)); });
        return picture.empty() ? picture : title(picture);
    };
    std::vector<GfRgb> shown = steadyTitle([](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(shown.empty()) << output();
    for (const PageKey& row : c_pageKeys) {
        SCOPED_TRACE(row.page);
        command(std::string("PAGE-") + row.page);
        const std::vector<GfRgb> page = steadyTitle([&](const std::vector<GfRgb>& band) { return band != shown; });
        ASSERT_FALSE(page.empty()) << "the master's flip did not come\n" << output();
        command(std::string("PAGE-") + row.from);
        ASSERT_FALSE(steadyTitle([&](const std::vector<GfRgb>& band) { return band != page; }).empty())
            << row.from << " did not come\n"
            << output();
        if (row.asks) {
            // The private keypad over the page takes its keys once it is on
            // screen (its slide over); then the demo's Password 5.
            ASSERT_TRUE(openedOnScreen(
                c_passcodePopup, [&] { press(row.key); }, testDeadlineMs(30000)))
                << "no passcode was asked for\n"
                << output();
            for (const Area& key : { c_keypadOne, c_keypadNine, c_keypadEight, c_keypadEight, c_keypadOk })
                press(key);
        } else {
            press(row.key);
        }
        shown = steadyTitle([&](const std::vector<GfRgb>& band) { return band == page; });
        ASSERT_FALSE(shown.empty()) << "its key on " << row.from << " did not bring it\n" << output();
    }

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

struct ScreenRow {
    const char* name;
    const char* size;
    int width;
    int height;
};

class ZevSetupScreens : public ZevSetup, public ::testing::WithParamInterface<ScreenRow> {
protected:
    void SetUp() override
    {
        ::setenv("P7_FB_SIZE", GetParam().size, 1);
        ZevSetup::SetUp();
        ASSERT_EQ(installExamples(sysroot, GetParam().size), "");
    }
    void TearDown() override
    {
        ZevSetup::TearDown();
        ::unsetenv("P7_FB_SIZE");
    }
    // The master's flip from the power-up page to page, steady on the screen
    // of the row's size once ready holds for it; empty when either picture
    // does not come.
    std::vector<GfRgb> flipFromHome(
        const std::string& page, int* width, int* height,
        const std::function<bool(const std::vector<GfRgb>&)>& ready = [](const std::vector<GfRgb>&) { return true; })
    {
        const std::vector<GfRgb> home = steady(
            c_shotInterval, testDeadlineMs(30000), [&] { return screen(width, height); },
            [](const std::vector<GfRgb>&) { return true; });
        EXPECT_FALSE(home.empty()) << "no steady picture of the power-up page";
        if (home.empty())
            return {};
        command("PAGE-" + page);
        const std::vector<GfRgb> shown = steady(
            c_shotInterval, testDeadlineMs(30000), [&] { return screen(width, height); },
            [&](const std::vector<GfRgb>& picture) { return picture != home && ready(picture); });
        EXPECT_FALSE(shown.empty()) << page << " did not come";
        EXPECT_EQ(*width, GetParam().width);
        EXPECT_EQ(*height, GetParam().height);
        return shown;
    }
};

// The setup pages of every other screen, laid out for it, with the same
// information; the master flips there (the boards' glass is mounted turned,
// so a touch would land elsewhere than on the 800x480 panel).
TEST_P(ZevSetupScreens, TheSetupPageOfTheScreenShowsTheSameInformation)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput(c_cpuLoadLine, testDeadlineMs(30000))) << output();
    int width = 0;
    int height = 0;
    ASSERT_FALSE(flipFromHome("__setup", &width, &height).empty()) << output();
    // The 800x480 page is the one the setup button opens above.
    const std::string size = GetParam().size;
    EXPECT_TRUE(
        golden::fileMatches(std::string("integration/setup_page") + (size == "800x480" ? "" : "_" + size) + ".png",
            sysroot.path("/tmp/setup.png")));

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// The popups of the setup pages over "__setup", as the master can open them
// (the setup object picks their message and kind on port 0, level 0 here).
TEST_P(ZevSetupScreens, ThePopupsFitTheScreen)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput(c_cpuLoadLine, testDeadlineMs(30000))) << output();
    int width = 0;
    int height = 0;
    std::vector<GfRgb> previous = steady(
        c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(previous.empty()) << output();
    command("PAGE-__setup");
    for (const char* popup : { "", "__warningMessage", "__confirmationDialog" }) {
        SCOPED_TRACE(popup);
        if (*popup != '\0') {
            ASSERT_TRUE(popupCommand(std::string("@PPN-") + popup, popup, true, testDeadlineMs(30000))) << output();
        }
        const std::vector<GfRgb> shown = steady(
            c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
            [&](const std::vector<GfRgb>& picture) { return picture != previous; });
        ASSERT_FALSE(shown.empty()) << "no steady picture\n" << output();
        if (*popup != '\0') {
            EXPECT_TRUE(golden::fileMatches(std::string("integration/setup") + popup + "_" + GetParam().size + ".png",
                sysroot.path("/tmp/setup.png")));
            ASSERT_TRUE(popupCommand(std::string("@PPK-") + popup, popup, false, testDeadlineMs(30000))) << output();
        }
        previous = *popup != '\0' ? steady(
                       c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
                       [&](const std::vector<GfRgb>& picture) { return picture != shown; })
                                  : shown;
    }

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// The network page of every screen on a host naming a wireless interface
// (its survey key shown): every label, field and key text whole. The wired
// interface is the loopback one, whose addresses every machine shares.
TEST_P(ZevSetupScreens, TheNetworkPageShowsEveryTextWhole)
{
    ::setenv("P7_WLAN", "zevwlan0", 1);
    ::setenv("P7_ETH", "lo", 1);
    struct Unset {
        ~Unset()
        {
            ::unsetenv("P7_WLAN");
            ::unsetenv("P7_ETH");
        }
    } unset;
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput("IMXSetup::realize", testDeadlineMs(30000))) << output();
    int width = 0;
    int height = 0;
    auto onScreen = [&](const Area& area) { return ZevSetup::onScreen(area, width, height); };
    // The page is complete once the page manager's last texts are in and
    // the survey key is shown.
    const std::vector<GfRgb> network = flipFromHome(
        "__setupConnectionNetworks", &width, &height, [&](const std::vector<GfRgb>& picture) {
            Area keyRow = onScreen(c_siteSurveyTextRow);
            keyRow.height = 1;
            return drawn(picture, width, height, onScreen(c_statusText))
                && drawn(picture, width, height, onScreen(c_deviceNumberText)) && drawn(picture, width, height, keyRow);
        });
    ASSERT_FALSE(network.empty()) << output();
    // The host name and the master's port (a free one of this run) differ
    // from run to run: blanked.
    ASSERT_TRUE(saveBlanked(network, width, height, { onScreen(c_hostNameField), onScreen(c_masterPortField) },
        sysroot.path("/tmp/network.png")));
    EXPECT_TRUE(golden::fileMatches(
        std::string("integration/setup_network_") + GetParam().size + ".png", sysroot.path("/tmp/network.png")));

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// A setup page and what on it differs from run to run (the machine's memory,
// storage and free flash, the clock, a free port, a moving picture), in the
// places the 800x480 page has them; the picture has them blanked.
struct PageShot {
    const char* page;
    std::vector<ZevPanelTest::Area> blanked;
    // Where the small screen lays a page out otherwise: its own areas, in
    // its pixels.
    std::vector<ZevPanelTest::Area> smallBlanked = {};
    // A row of pixels that shows something once the page is complete (its
    // subpage viewers laid out); none when empty.
    ZevPanelTest::Area ready {};
};

const PageShot c_pageShots[] = {
    { "__setup", {} },
    // The popups, over "__setup" ("@" and the popup's name).
    { "@__keyboard", {} },
    { "@__keyboardPrivate", {} },
    { "@__keypad", {} },
    { "@__keypadPrivate", {} },
    { "@__keyboardVirtual", {} },
    { "@__keypadExtend", {} },
    { "@__keypadTele", {} },
    { "@__colorPicker", {} },
    { "@__colorPickerOpacity", {} },
    { "@__connectionStatus", {} },
    { "@__errorMessage", {} },
    { "@__userPageSelect", {} },
    { "@__pictureViewMenu", {} },
    { "@__wirelessSecuritySimple", {} },
    { "@__wirelessSecurityEnterprise", {} },
    { "@__siteSurveyMesh", {} },
    { "@__statistics_Mesh", {} },
    { "__protected", {}, {}, c_calibrationKeyText },
    { "__setupStatus", { c_memoryField, c_storageField } },
    { "__setupStatusProject", {} },
    // The statistics reset time is the moment the panel started.
    { "__setupStatusPanel", { { 444, 84 + 8 * 36, 332, 32 } } },
    // The clock: the set fields, the time and date, each format's sample and
    // the clock's levels.
    { "__time", { { 24, 116, 752, 40 }, { 24, 204, 752, 44 }, { 24, 302, 752, 102 } } },
    { "__setupSounds", {} },
    { "__setupPower", {} },
    { "__setupPowerBattery", {} },
    { "__protectedSensors", {} },
    { "__setupPasswords", {} },
    { "__setupUserAccess", {} },
    { "__setupWebControl", { { 232, 132, 544, 40 } } },
    { "__setupSip", {} },
    { "__setupSmartCard", {} },
    { "__setupNfc", {} },
    { "__setupStreamingVideo", { { 240, 84, 320, 240 } } },
    // The largest size follows the machine's free space, the RAM cache the
    // images drawn so far.
    { "__setupCache", { { 260, 146, 366, 42 }, { 260, 296, 496, 42 } } },
    { "__setupDiagnostics", {} },
    // The log's entries and the counters are the run's own.
    { "__setupConnectionLogs", { { 600, 24, 176, 40 }, { 24, 72, 752, 342 } },
        { { 152, 4, 60, 24 }, { 14, 32, 452, 234 } } },
    { "__setupStatistics", { { 392, 100, 384, 176 }, { 24, 308, 752, 80 } } },
    { "__setupUserPages", {} },
    { "__setupConnectionNetworksBluetooth", {} },
    { "__setupConnectionNetworksBluetoothDeviceSearch", {} },
    { "__siteSurvey", {} },
    { "__masterList", {} },
    { "__progress", {} },
    { "__lostCalibrationWarning", {} },
    { "__calibrateAdjust", {} },
    { "__calibrateTest", {} },
    { "__setupConfiguration", {} },
    { "__protectedSecondaryID", {} },
};

// Every setup page on every screen, as the master's flip shows it, against
// its picture (each looked at: every text whole in its field, nothing cut).
TEST_P(ZevSetupScreens, EverySetupPageFitsTheScreen)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(300000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput(c_cpuLoadLine, testDeadlineMs(30000))) << output();
    int width = 0;
    int height = 0;
    std::vector<GfRgb> previous = steady(
        c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
        [](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(previous.empty()) << output();
    const std::string shot = sysroot.path("/tmp/page.png");
    for (const PageShot& row : c_pageShots) {
        SCOPED_TRACE(row.page);
        const bool popup = row.page[0] == '@';
        const std::string name = row.page + (popup ? 1 : 0);
        if (popup)
            ASSERT_TRUE(popupCommand("@PPN-" + name, name, true, testDeadlineMs(30000))) << "the popup did not come\n"
                                                                                         << output();
        else
            command("PAGE-" + name);
        const std::vector<GfRgb> shown = steady(
            c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
            [&](const std::vector<GfRgb>& picture) {
                if (row.ready.width != 0) {
                    Area ready = onScreen(row.ready, width, height);
                    ready.height = 1;
                    if (!drawn(picture, width, height, ready))
                        return false;
                }
                return picture != previous;
            });
        ASSERT_FALSE(shown.empty()) << "the page did not come\n" << output();
        std::vector<Area> blanked;
        if (width < 800 && !row.smallBlanked.empty())
            blanked = row.smallBlanked;
        else
            for (const Area& area : row.blanked)
                blanked.push_back(onScreen(area, width, height));
        ASSERT_TRUE(saveBlanked(shown, width, height, blanked, shot));
        EXPECT_TRUE(golden::fileMatches("integration/setup_pages/" + name + "_" + GetParam().size + ".png", shot));
        previous = shown;
        if (popup) {
            ASSERT_TRUE(popupCommand("@PPK-" + name, name, false, testDeadlineMs(30000))) << "the popup did not go\n"
                                                                                          << output();
            previous = steady(
                c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); },
                [&](const std::vector<GfRgb>& picture) { return picture != shown; });
            ASSERT_FALSE(previous.empty()) << "the popup did not go\n" << output();
        }
    }

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// A board whose touch is calibrated (the 1024x600 one): its calibrate key
// works. The master's simulated touches ("^VTP-action,x,y": 1 press, 0
// release, 2 both) land on the screen's own pixels, whatever way the glass is
// mounted.
class ZevCalibrateKey : public ZevSetup {
protected:
    void SetUp() override
    {
        ::setenv("P7_FB_SIZE", "1024x600", 1);
        ZevSetup::SetUp();
        ASSERT_EQ(installExamples(sysroot, "1024x600"), "");
    }
    void TearDown() override
    {
        ZevSetup::TearDown();
        ::unsetenv("P7_FB_SIZE");
    }
    void simulated(const Area& area, int action)
    {
        const Area at = onScreen(area, 1024, 600);
        command("^VTP-" + std::to_string(action) + "," + std::to_string(at.left + at.width / 2) + ","
            + std::to_string(at.top + at.height / 2));
    }
    std::vector<GfRgb> next(const std::function<bool(const std::vector<GfRgb>&)>& done)
    {
        int width = 0;
        int height = 0;
        return steady(
            c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); }, done);
    }
};

// "Calibrate" on "__protected" (channel 80): held, the touch test comes
// after 2 s and stays when the key is let go; a short press starts the
// touch calibration on "__calibrate".
TEST_F(ZevCalibrateKey, HeldItOpensTheTouchTestPressedItCalibrates)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput("IMXSetup::realize", testDeadlineMs(30000))) << output();
    std::vector<GfRgb> shown = next([](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(shown.empty()) << output();
    command("PAGE-__calibrateTest");
    const std::vector<GfRgb> touchTest = next([&](const std::vector<GfRgb>& picture) { return picture != shown; });
    ASSERT_FALSE(touchTest.empty()) << "the master's flip to the touch test did not come\n" << output();

    // Through "Protected" and Password 5, as a user comes. The keys go once
    // the keypad is on screen: a changed picture is no sign of it, since the
    // setup page changes by itself too (the CPU load, 5 s after the setup
    // object starts).
    command("PAGE-__setup");
    shown = next([&](const std::vector<GfRgb>& picture) { return picture != touchTest; });
    ASSERT_FALSE(shown.empty()) << output();
    ASSERT_TRUE(openedOnScreen(
        c_passcodePopup, [&] { simulated(c_protectedButton, 2); }, testDeadlineMs(30000)))
        << "no passcode was asked for\n"
        << output();
    shown = next([&](const std::vector<GfRgb>& picture) { return picture != shown; });
    ASSERT_FALSE(shown.empty()) << output();
    for (const Area& key : { c_keypadOne, c_keypadNine, c_keypadEight, c_keypadEight, c_keypadOk })
        simulated(key, 2);
    // The protected page once its "Calibrate" key shows: the keypad, with
    // the code's stars, goes before the flip and may stay a while (its hide
    // effect is prepared first), so a changed picture is no sign of the page.
    // A row across the key's text has one colour on the setup page.
    const Area calibrate { 600, 22, 176, 44 };
    const Area calibrateText = onScreen({ 600, 44, 176, 1 }, 1024, 600);
    const auto showsCalibrate
        = [&](const std::vector<GfRgb>& picture) { return drawn(picture, 1024, 600, calibrateText); };
    const std::vector<GfRgb> protectedPage = next([&](const std::vector<GfRgb>& picture) {
        return picture != shown && picture != touchTest && showsCalibrate(picture);
    });
    ASSERT_FALSE(protectedPage.empty()) << "the protected page did not come\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/setup_protected_1024x600.png", sysroot.path("/tmp/setup.png")));

    simulated(calibrate, 1);
    EXPECT_FALSE(next([&](const std::vector<GfRgb>& picture) { return picture == touchTest; }).empty())
        << "holding the key did not open the touch test\n"
        << output();
    simulated(calibrate, 0);
    EXPECT_FALSE(next([&](const std::vector<GfRgb>& picture) { return picture == touchTest; }).empty())
        << "the touch test did not stay after the release\n"
        << output();

    command("PAGE-__protected");
    ASSERT_FALSE(next([&](const std::vector<GfRgb>& picture) { return picture == protectedPage; }).empty()) << output();
    // The calibration once the key has gone (its pressed look is no sign).
    simulated(calibrate, 2);
    EXPECT_FALSE(next([&](const std::vector<GfRgb>& picture) {
        return picture != protectedPage && !showsCalibrate(picture);
    }).empty())
        << output();
    EXPECT_TRUE(
        golden::fileMatches("integration/setup_calibrate_started_1024x600.png", sysroot.path("/tmp/setup.png")));

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// The non-volatile block's copies without the entry name (the block's
// entries name=value, each ended by a zero byte, the CRC-32 after them).
bool dropNvEntry(const TempSysRoot& root, const std::string& name)
{
    constexpr std::size_t blockSize = 252;
    for (const char* path :
        { "/mnt/logos/eeprom.bin", "/opt/qel/eeprom.bin", "/sys/devices/platform/imx-i2c.0/i2c-0/0-0050/eeprom" }) {
        const std::string image = root.read(path);
        if (image.size() != blockSize + 4)
            return false;
        std::string block;
        for (std::size_t at = 0; at < blockSize && image[at] != '\0';) {
            const std::string entry = image.c_str() + at;
            if (entry.compare(0, name.size() + 1, name + "=") != 0)
                block += entry + '\0';
            at += entry.size() + 1;
        }
        block.resize(blockSize, '\0');
        const uLong crc = ::crc32(0L, reinterpret_cast<const Bytef*>(block.data()), blockSize);
        for (int i = 0; i < 4; ++i)
            block += static_cast<char>((crc >> (8 * i)) & 0xFF);
        root.write(path, block);
    }
    return true;
}

// A board that calibrates its touch screen and finds no calibration in its
// non-volatile block: once the power-up page is up, the lost-calibration page
// comes, since touches could land anywhere.
TEST_F(ZevCalibrateKey, WithoutACalibrationTheLostCalibrationPageComes)
{
    ASSERT_TRUE(dropNvEntry(sysroot, "cal"));
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput("Panel::init() Could not read calibration settings from NvRAM", testDeadlineMs(30000)))
        << output();
    // The page's warning, white on black.
    const Area warning { 128, 150, 768, 150 };
    const std::vector<GfRgb> shown = next([&](const std::vector<GfRgb>& picture) {
        return nearRgb(picture[5 * 1024 + 5], 0x000000, 0) && drawn(picture, 1024, 600, warning);
    });
    ASSERT_FALSE(shown.empty()) << "the lost-calibration page did not come\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/setup_lost_calibration_1024x600.png", sysroot.path("/tmp/setup.png")));

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// The wall panels whose touch their user does not calibrate, on the screens
// they have: the setup object shows the lamp hours on the status page and
// the touch test's key on the protected page, and, on the one with a
// camera, the camera switch on the configuration page, each laid out for
// the screen. The camera switch follows the setting: touched, it turns the
// camera off.
struct SubpageBoard {
    ScreenRow screen;
    const char* board;
    bool camera;
};

class ZevSetupSubpages : public ZevSetup, public ::testing::WithParamInterface<SubpageBoard> {
protected:
    void SetUp() override
    {
        ::setenv("P7_FB_SIZE", GetParam().screen.size, 1);
        ZevSetup::SetUp();
        ASSERT_EQ(installExamples(sysroot, GetParam().screen.size), "");
        sysroot.write("/proc/qel_board_id/name", std::string(GetParam().board) + "\n");
        std::string settings = sysroot.read(c_settingsFile);
        setLocalKey(settings, "cameraEnable", "1");
        sysroot.write(c_settingsFile, settings);
    }
    void TearDown() override
    {
        ZevSetup::TearDown();
        ::unsetenv("P7_FB_SIZE");
    }
};

TEST_P(ZevSetupSubpages, ThePanelsSubpagesFitTheScreen)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(150000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput("IMXSetup::realize TaveloX detected", testDeadlineMs(30000))) << output();
    ASSERT_TRUE(waitOutput(c_cpuLoadLine, testDeadlineMs(30000))) << output();
    int width = 0;
    int height = 0;
    auto onScreen = [&](const Area& area) { return ZevSetup::onScreen(area, width, height); };
    auto rowOnScreen = [&](const Area& area) {
        Area row = onScreen(area);
        row.height = 1;
        return row;
    };
    const std::string shot = sysroot.path("/tmp/page.png");
    auto matches = [&](const std::vector<GfRgb>& picture, const std::string& name, const std::vector<Area>& blanked) {
        std::vector<Area> areas;
        for (const Area& area : blanked)
            areas.push_back(onScreen(area));
        return saveBlanked(picture, width, height, areas, shot)
            && golden::fileMatches("integration/setup_subpages/" + name + "_" + GetParam().screen.size + ".png", shot);
    };
    auto next = [&](const std::function<bool(const std::vector<GfRgb>&)>& done) {
        return steady(
            c_shotInterval, testDeadlineMs(30000), [&] { return screen(&width, &height); }, done);
    };
    const std::vector<GfRgb> home = next([](const std::vector<GfRgb>&) { return true; });
    ASSERT_FALSE(home.empty()) << output();
    // The lamp hours' label: a row across its text.
    command("PAGE-__setupStatus");
    const std::vector<GfRgb> status = next([&](const std::vector<GfRgb>& picture) {
        return picture != home && drawn(picture, width, height, rowOnScreen({ 408, 438, 150, 1 }));
    });
    ASSERT_FALSE(status.empty()) << output();
    EXPECT_EQ(width, GetParam().screen.width);
    EXPECT_EQ(height, GetParam().screen.height);
    EXPECT_TRUE(matches(status, "__setupStatus", { c_memoryField, c_storageField })) << output();

    command("PAGE-__protected");
    const std::vector<GfRgb> protectedPage = next([&](const std::vector<GfRgb>& picture) {
        return picture != status && drawn(picture, width, height, rowOnScreen(c_calibrationKeyText));
    });
    ASSERT_FALSE(protectedPage.empty()) << output();
    EXPECT_TRUE(matches(protectedPage, "__protected", {})) << output();
    if (!GetParam().camera)
        return;

    // The camera switch is lit while the camera is on.
    const Area camera { 24, 412, 368, 48 };
    command("PAGE-__setupConfiguration");
    const std::vector<GfRgb> configuration = next([&](const std::vector<GfRgb>& picture) {
        return picture != protectedPage && drawn(picture, width, height, rowOnScreen({ 24, 436, 368, 1 }));
    });
    ASSERT_FALSE(configuration.empty()) << output();
    EXPECT_TRUE(matches(configuration, "__setupConfiguration", {})) << output();
    const Area at = onScreen(camera);
    command("^VTP-2," + std::to_string(at.left + at.width / 2) + "," + std::to_string(at.top + at.height / 2));
    const std::vector<GfRgb> off = next([&](const std::vector<GfRgb>& picture) { return picture != configuration; });
    ASSERT_FALSE(off.empty()) << "the camera switch did not change\n" << output();
    EXPECT_TRUE(matches(off, "__setupConfiguration_cameraOff", {})) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

// The 800x480 panel without a board of its own shows them on every setup
// page's picture above; no panel of the 480x272 screen has them.
INSTANTIATE_TEST_SUITE_P(Boards, ZevSetupSubpages,
    ::testing::Values(SubpageBoard { { "Wide1024x600", "1024x600", 1024, 600 }, "ZP-W10", false },
        SubpageBoard { { "Large1280x800", "1280x800", 1280, 800 }, "ZP-W13", true }),
    [](const ::testing::TestParamInfo<SubpageBoard>& row) { return std::string(row.param.screen.name); });

INSTANTIATE_TEST_SUITE_P(Boards, ZevSetupScreens,
    ::testing::Values(ScreenRow { "Default800x480", "800x480", 800, 480 },
        ScreenRow { "Wide1024x600", "1024x600", 1024, 600 }, ScreenRow { "Large1280x800", "1280x800", 1280, 800 },
        ScreenRow { "Small480x272", "480x272", 480, 272 }),
    [](const ::testing::TestParamInfo<ScreenRow>& row) { return std::string(row.param.name); });

} // namespace
