// Text entry on the demo's "Text" page, from the touch device to the master:
// zev runs on the demo's root with the master simulator on loopback; the
// master's "^TXT-" fills the plain field and "^BSM-" submits it; a finger
// on the field gives it the focus and opens the system keyboard, touches on
// the keyboard's keys type into the field, and its "Done" key sends the
// field's name and text to the master and closes the keyboard. The keypad's
// touches fill the masked phone field.
#include "ZevPanelTest.h"
#include "support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::milliseconds c_shotInterval { 100 };
// Paces the touches; what they do is waited for with deadlines.
constexpr std::chrono::milliseconds c_touchGap { 150 };

using Area = ZevPanelTest::Area;
// The plain field "name" of the "Text" page (address 21 on port 1).
constexpr Area c_nameField { 24, 96, 220, 44 };
// Keys of "__keyboard", which stands at the bottom of the screen (top 176).
constexpr Area c_keyboardKeyH { 413, 326, 72, 44 };
// The keyboard's entry line (address 5 of "__keyboard").
constexpr Area c_keyboardEntry { 13, 226, 774, 40 };
struct Point {
    int x, y;
};
constexpr Point c_keyH { 449, 348 };
constexpr Point c_keyI { 595, 298 };
constexpr Point c_keyDone { 715, 448 };
// The masked field "phone" (address 23), and the digit keys of "__keypad",
// which stands in the middle of the screen (left 250, top 44): keys 1 to 9
// in three rows, then 0 in the middle of the fourth.
constexpr Area c_phoneField { 24, 172, 220, 44 };
constexpr Area c_keypadKey5 { 358, 202, 84, 50 };

Point keypadDigit(int digit)
{
    const int index = digit == 0 ? 10 : digit - 1;
    return Point { 250 + 14 + (index % 3) * 94 + 42, 44 + 98 + (index / 3) * 60 + 25 };
}

class ZevTextEntry : public ZevPanelTest {
protected:
    void tap(Point p)
    {
        touch(p.x, p.y, true);
        std::this_thread::sleep_for(c_touchGap);
        touch(p.x, p.y, false);
        std::this_thread::sleep_for(c_touchGap);
    }

    // The area's pixels in a picture of the screen; empty when fbshot
    // cannot take one.
    std::vector<GfRgb> shot(const Area& area) { return shootArea(sysroot.path("/tmp/text.png"), area); }
    // Shots until two in a row agree and done says so; empty at the deadline.
    template <class Done> std::vector<GfRgb> steady(const Area& area, int ms, Done done)
    {
        return ZevPanelTest::steady(
            c_shotInterval, ms, [&] { return shot(area); }, done);
    }
};

TEST_F(ZevTextEntry, TheMasterFillsAFieldAndKeyboardTouchesTypeIntoIt)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    // The panel sends no strings on port 1 until the master says it takes them.
    command("RXON");
    const std::vector<GfRgb> home = steady(c_nameField, testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();

    command("PAGE-Text");
    const std::vector<GfRgb> empty
        = steady(c_nameField, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != home; });
    ASSERT_FALSE(empty.empty()) << "the text page did not come\n" << output();

    // "^TXT-" fills the field; "^BSM-" submits it: its name and the text.
    command("^TXT-21,0,Hello");
    const std::vector<GfRgb> filled
        = steady(c_nameField, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != empty; });
    EXPECT_FALSE(filled.empty()) << "the master's text does not show in the field\n" << output();
    command("^BSM-21");
    EXPECT_TRUE(waitString("name-Hello", testDeadlineMs(10000))) << output();

    // A touch on the field: the focus, and its page flip opens the keyboard.
    const std::vector<GfRgb> noKeyboard = shot(c_keyboardKeyH);
    tap(Point { c_nameField.left + c_nameField.width / 2, c_nameField.top + c_nameField.height / 2 });
    const std::vector<GfRgb> keyboard
        = steady(c_keyboardKeyH, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != noKeyboard; });
    ASSERT_FALSE(keyboard.empty()) << "the keyboard did not open\n" << output();

    // The keys type into the field behind the keyboard, and the keyboard's
    // line shows what it holds.
    const std::vector<GfRgb> entryBefore = shot(c_keyboardEntry);
    tap(c_keyH);
    tap(c_keyI);
    const std::vector<GfRgb> typed
        = steady(c_keyboardEntry, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != entryBefore; });
    EXPECT_FALSE(typed.empty()) << "the keyboard's line stays as it was while one types\n" << output();
    tap(c_keyDone);
    // Every field of the page reports at "Done"; the plain one comes last.
    EXPECT_TRUE(waitString("name-hi", testDeadlineMs(10000))) << output();
    const std::vector<GfRgb> closed
        = steady(c_keyboardKeyH, testDeadlineMs(10000), [&](const auto& pixels) { return pixels == noKeyboard; });
    EXPECT_FALSE(closed.empty()) << "the keyboard stays open after Done\n" << output();
    auto state = master->ask("master-state");
    EXPECT_NE(state["log"].find("rx:String_DM"), std::string::npos);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The master's "@AKB" opens the keyboard for an entry of its own, and a VNC
// viewer types at once, while the keyboard still slides in: every key goes
// to the keyboard's line, and its "Done" sends the line to the master.
class ZevRemoteTextEntry : public ZevTextEntry {
protected:
    void SetUp() override
    {
        ZevTextEntry::SetUp();
        webPort = freeLoopbackTcpPort();
        ASSERT_NE(webPort, 0);
        std::string local = sysroot.read(c_settingsFile);
        const std::string from = "<webPort>5900</webPort>";
        const std::size_t at = local.find(from);
        ASSERT_NE(at, std::string::npos);
        local.replace(at, from.size(), "<webPort>" + std::to_string(webPort) + "</webPort>");
        sysroot.write(c_settingsFile, local);
    }
    uint16_t webPort = 0;
};

TEST_F(ZevRemoteTextEntry, AViewersKeysTypedAsTheKeyboardOpensFillItsLine)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    command("RXON");
    command("PAGE-Text");
    ASSERT_TRUE(waitOutputCount("STARTING rfbServer::startServer", 1, testDeadlineMs(30000))) << output();
    ASSERT_TRUE(openedOnScreen(
        "__keyboard",
        [&] {
            command("@AKB-;Name");
            const std::string viewer
                = std::string("python3 ") + RFB_TOUCH + " 127.0.0.1 " + std::to_string(webPort) + " - - remote7";
            ASSERT_EQ(std::system(viewer.c_str()), 0);
        },
        testDeadlineMs(10000)))
        << output();
    // The viewer has gone (the master hears of it first), then "Done".
    ASSERT_TRUE(waitOutputCount("SrfbServer::connectionLost", 1, testDeadlineMs(10000))) << output();
    tap(c_keyDone);
    EXPECT_TRUE(waitString("entry-remote7", testDeadlineMs(10000))) << output();
}

// The masked phone field takes digits from the keypad's touches and jumps
// its literals; "^BSM-" sends them with the literals.
TEST_F(ZevTextEntry, KeypadTouchesFillTheMaskedPhoneField)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    command("RXON");
    const std::vector<GfRgb> home = steady(c_phoneField, testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();
    command("PAGE-Text");
    ASSERT_FALSE(
        steady(c_phoneField, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != home; }).empty())
        << "the text page did not come\n"
        << output();

    const std::vector<GfRgb> noKeypad = shot(c_keypadKey5);
    tap(Point { c_phoneField.left + c_phoneField.width / 2, c_phoneField.top + c_phoneField.height / 2 });
    ASSERT_FALSE(
        steady(c_keypadKey5, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != noKeypad; }).empty())
        << "the keypad did not open\n"
        << output();
    for (int digit : { 5, 5, 5, 1, 2, 3, 4, 5, 6, 7 })
        tap(keypadDigit(digit));
    command("^BSM-23");
    EXPECT_TRUE(waitString("phone-(555) 123-4567", testDeadlineMs(10000))) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// On the 480x272 screen the fields are a line high: the text rectangle is
// too small for the blitter's memory and is drawn in software, so the
// master's text still shows.
class ZevSmallTextEntry : public ZevTextEntry {
protected:
    void SetUp() override
    {
        ::setenv("P7_FB_SIZE", "480x272", 1);
        ZevTextEntry::SetUp();
        ASSERT_EQ(installExamples(sysroot, "480x272"), "");
    }
    void TearDown() override
    {
        ZevTextEntry::TearDown();
        ::unsetenv("P7_FB_SIZE");
    }
};

TEST_F(ZevSmallTextEntry, TheMastersTextShowsInALineHighField)
{
    // "name" of the 480x272 layout; its text rectangle is 126 by 17.
    constexpr Area nameField { 14, 54, 132, 25 };
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> home = steady(nameField, testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();
    command("PAGE-Text");
    const std::vector<GfRgb> empty
        = steady(nameField, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != home; });
    ASSERT_FALSE(empty.empty()) << "the text page did not come\n" << output();
    command("^TXT-21,0,Hello");
    const std::vector<GfRgb> filled
        = steady(nameField, testDeadlineMs(10000), [&](const auto& pixels) { return pixels != empty; });
    EXPECT_FALSE(filled.empty()) << "the master's text does not show in the field\n" << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
