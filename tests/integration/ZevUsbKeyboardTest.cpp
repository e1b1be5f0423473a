// A USB keyboard plugged into the panel: zev on the demo's root finds the
// keyboard that appears as "/dev/input/event3" under its system root (a
// pseudo-terminal fed with the kernel's records, named by the root's sysfs),
// and the keys typed on it reach the text field that has the focus; the
// master hears the field's text when it is submitted. Unplugged, the
// keyboard's reader ends and the panel goes on.
#include "ZevPanelTest.h"
#include "support/PtyEventDevice.h"
#include "support/UinputKeyboard.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using Area = ZevPanelTest::Area;
// The plain field "name" of the "Text" page (address 21 on port 1).
constexpr Area c_nameField { 24, 96, 220, 44 };
constexpr std::chrono::milliseconds c_gap { 150 };

class ZevUsbKeyboard : public ZevPanelTest {
protected:
    bool waitOutput(const std::string& line, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (output().find(line) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void stroke(PtyEventDevice& keyboard, int code)
    {
        keyboard.write({ { EV_MSC, MSC_SCAN, 0x70000 + code }, { EV_KEY, static_cast<uint16_t>(code), 1 },
            { EV_SYN, SYN_REPORT, 0 } });
        std::this_thread::sleep_for(c_gap);
        keyboard.write({ { EV_KEY, static_cast<uint16_t>(code), 0 }, { EV_SYN, SYN_REPORT, 0 } });
        std::this_thread::sleep_for(c_gap);
    }
    // A finger on the field, until the field has the focus.
    bool focuses(int x, int y)
    {
        const std::string line = "TextAreaView::setFocus 1 ";
        const size_t before = outputCount(line);
        touch(x, y, true);
        touch(x, y, false);
        return waitOutputCount(line, before + 1, testDeadlineMs(10000));
    }
    // The keys come on their own device, the master's request on the link:
    // the field is asked for its text until it holds what was typed.
    bool submits(const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            command("^BSM-21");
            if (waitString(text, 500))
                return true;
        }
        return false;
    }
};

TEST_F(ZevUsbKeyboard, TypedKeysReachTheFocusedFieldAndTheMaster)
{
    PtyEventDevice keyboard(sysroot, 3, "zev test USB Keyboard");
    ASSERT_TRUE(keyboard.ok());
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    command("RXON");
    // The scan has found it (its first pass runs once the touch starts).
    ASSERT_TRUE(waitOutput("Assigning KeyboardHandler for /dev/input/event3", testDeadlineMs(10000))) << output();

    // A touch takes once the page is drawn.
    ASSERT_TRUE(changesScreen([&] { command("PAGE-Text"); }, testDeadlineMs(10000))) << "no picture of the text page\n"
                                                                                     << output();
    // A finger on the field gives it the focus.
    const int x = c_nameField.left + c_nameField.width / 2, y = c_nameField.top + c_nameField.height / 2;
    ASSERT_TRUE(focuses(x, y)) << output();

    stroke(keyboard, KEY_H);
    keyboard.write({ { EV_KEY, KEY_LEFTSHIFT, 1 }, { EV_SYN, SYN_REPORT, 0 } });
    stroke(keyboard, KEY_I);
    keyboard.write({ { EV_KEY, KEY_LEFTSHIFT, 0 }, { EV_SYN, SYN_REPORT, 0 } });
    EXPECT_TRUE(submits("name-hI", testDeadlineMs(10000))) << output();
    // The debug trace of a plain field names the key as typed.
    EXPECT_NE(output().find("TextAreaView::handleKey Channel=201 Text=h\n"), std::string::npos) << output();

    // Unplugged: the reader ends and the program goes on.
    keyboard.unplug();
    EXPECT_TRUE(waitOutput("Deleting keyboard handler", testDeadlineMs(10000))) << output();
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The same with a keyboard the kernel makes (uinput), where the machine has it.
TEST_F(ZevUsbKeyboard, AUinputKeyboardTypesIntoTheFocusedField)
{
    UinputKeyboard keyboard(sysroot, 4);
    if (!keyboard.ok())
        GTEST_SKIP() << "/dev/uinput is not usable here; the pseudo-terminal keyboard covers the same path";
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    command("RXON");
    ASSERT_TRUE(waitOutput("Assigning KeyboardHandler for /dev/input/event4", testDeadlineMs(10000))) << output();
    ASSERT_TRUE(changesScreen([&] { command("PAGE-Text"); }, testDeadlineMs(10000))) << "no picture of the text page\n"
                                                                                     << output();
    const int x = c_nameField.left + c_nameField.width / 2, y = c_nameField.top + c_nameField.height / 2;
    ASSERT_TRUE(focuses(x, y)) << output();
    for (int code : { KEY_O, KEY_K }) {
        keyboard.key(code, 1);
        keyboard.key(code, 0);
    }
    EXPECT_TRUE(submits("name-ok", testDeadlineMs(10000))) << output();
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The platform's hot-plug scripts announce a USB drive and a USB sound card
// with files in "/var/run": the watcher in zev's poll loop sees both, and
// the program goes on when they go.
TEST_F(ZevUsbKeyboard, HotPlugFilesReachTheWatcher)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput("Number of devices to manage", testDeadlineMs(10000))) << output();
    sysroot.write("/var/run/sda1", "");
    EXPECT_TRUE(waitOutput("IMXINotifyInputDevice::readInput create event name=sda1", testDeadlineMs(10000)))
        << output();
    sysroot.write("/var/run/card1", "1\n");
    EXPECT_TRUE(waitOutput("IMXINotifyInputDevice::addSoundDevice cardNum=1", testDeadlineMs(10000))) << output();
    ASSERT_EQ(std::remove(sysroot.path("/var/run/card1").c_str()), 0);
    EXPECT_TRUE(waitOutput("IMXINotifyInputDevice::removeSoundDevice cardNum=1", testDeadlineMs(10000))) << output();
    ASSERT_EQ(std::remove(sysroot.path("/var/run/sda1").c_str()), 0);
    EXPECT_TRUE(waitOutput("IMXINotifyInputDevice::readInput remove event name=sda1", testDeadlineMs(10000)))
        << output();
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
