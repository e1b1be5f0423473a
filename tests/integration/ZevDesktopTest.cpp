// The demo's "Desktop" page shows a TigerVNC Xvnc desktop: a 1280 x 1024
// display in the 640 x 480 virtual-PC button, shrunk to fit (scale 120/256).
// The master points the button at the test's server with "^BVT-", logs it
// off and on with "^BVL-", empties and sets its host with "^BVN-", and hands
// it the password of a second, password-protected server with "^BVP-"; the
// frame buffer pictures (tools/fbshot) show the remote picture or the status;
// a touch on the button reaches the desktop as a press of button 1,
// and the page's Log off and Log on buttons act through port-0 channels. The
// page's Password, Port and Host buttons open the system keyboards, whose
// keys set the view's password, port and host and never reach the desktop,
// where the keys of a USB keyboard arrive as X key symbols.
#include "ServerTools.h"
#include "XDisplay.h"
#include "XInputWatch.h"
#include "ZevPanelTest.h"
#include "support/AnnotationHost.h"
#include "support/LoopbackPort.h"
#include "support/PtyEventDevice.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int c_remoteW = 1280;
constexpr int c_remoteH = 1024;
// 65536 / 120: a screen pixel of the button covers this much remote, in 8.8.
constexpr int c_remoteStep = 546;

struct Probe {
    int x, y;
};
// The gradient quadrant (top left of the remote screen) and the flat grey of
// the bottom-left quadrant, away from its small blocks.
constexpr Probe c_gradient { 150, 120 };
constexpr Probe c_flat { 100, 400 };

using Area = ZevPanelTest::Area;
struct Point {
    int x, y;
};
// The page's buttons beside the desktop.
constexpr Point c_hostButton { 720, 116 };
constexpr Point c_portButton { 720, 188 };
constexpr Point c_passwordButton { 720, 260 };
constexpr Point c_logoffButton { 720, 428 };
// "__keyboard" and "__keyboardPrivate" stand at the bottom of the screen (top
// 216), "__keypad" in the middle (left 250, top 44).
constexpr Area c_keyboardKeyS { 101, 326, 72, 44 };
constexpr Point c_keyDone { 715, 448 };
constexpr Area c_keypadKey5 { 358, 202, 84, 50 };
constexpr Point c_keypadDel { 306, 347 };
constexpr Point c_keypadOk { 494, 347 };

Point keyboardLetter(char c)
{
    static const char* const c_rows[] = { "qwertyuiop", "asdfghjkl", "zxcvbnm" };
    static const int c_rowLeft[] = { 13, 23, 13 };
    for (int row = 0; row < 3; ++row)
        if (const char* at = std::strchr(c_rows[row], c))
            return Point { c_rowLeft[row] + int(at - c_rows[row]) * 78 + 36, 216 + 60 + row * 50 + 22 };
    return Point { 0, 0 };
}

Point keypadDigit(int digit)
{
    const int index = digit == 0 ? 10 : digit - 1;
    return Point { 250 + 14 + (index % 3) * 94 + 42, 44 + 98 + (index / 3) * 60 + 25 };
}

class ZevDesktop : public ZevPanelTest {
protected:
    static uint32_t expected(Probe p)
    {
        return XDisplay::patternAt((p.x * c_remoteStep) >> 8, (p.y * c_remoteStep) >> 8, c_remoteW, c_remoteH);
    }
    static bool near(uint32_t a, uint32_t b, int shift)
    {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        return d >= -6 && d <= 6;
    }
    // Red and green only: blue of the gradient is noise.
    static bool shows(uint32_t pixel, uint32_t want) { return near(pixel, want, 16) && near(pixel, want, 8); }

    // Pictures until the probes show the remote desktop (or not); false at the deadline.
    bool waitDesktop(bool shown, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            int w = 0;
            int h = 0;
            const std::vector<GfRgb> screen = shoot(m_shot, &w, &h);
            if (w >= 640 && h >= 480) {
                auto at = [&](Probe p) { return screen[size_t(p.y) * w + p.x] & 0xFFFFFFu; };
                const bool desktop = shows(at(c_gradient), expected(c_gradient)) && shows(at(c_flat), expected(c_flat));
                if (desktop == shown)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    std::unique_ptr<XDisplay> startXvnc(uint16_t port, const std::string& passwordFile)
    {
        std::vector<std::string> options { "-geometry", "1280x1024", "-depth", "24", "-rfbport", std::to_string(port),
            "-localhost", "-interface", "127.0.0.1", "-AlwaysShared" };
        if (passwordFile.empty())
            options.insert(options.end(), { "-SecurityTypes", "None" });
        else
            options.insert(options.end(), { "-SecurityTypes", "VncAuth", "-PasswordFile", passwordFile });
        auto x = std::make_unique<XDisplay>("Xvnc", options);
        if (!x->ready() || !x->paint())
            return nullptr;
        return x;
    }

    // An open server and one locked with password.
    void startServers(const std::string& password)
    {
        m_port = freeLoopbackTcpPort();
        m_open = startXvnc(m_port, "");
        ASSERT_NE(m_open, nullptr);
        m_lockedPort = freeLoopbackTcpPort();
        m_passwordFile = passwordFile(password);
        ASSERT_FALSE(m_passwordFile.empty());
        m_locked = startXvnc(m_lockedPort, m_passwordFile);
        ASSERT_NE(m_locked, nullptr);
    }
    // zev on the Desktop page, showing the open server.
    void showDesktop(ZevLinkDeadline& deadline)
    {
        startOnline(deadline);
        ASSERT_FALSE(HasFatalFailure());
        m_shot = sysroot.path("/tmp/desktop.png");
        command("PAGE-Desktop");
        command("^BVT-30," + std::to_string(m_port));
        ASSERT_TRUE(waitDesktop(true, testDeadlineMs(30000))) << "the desktop is not shown\n" << output();
    }
    void TearDown() override
    {
        if (!m_passwordFile.empty())
            ::unlink(m_passwordFile.c_str());
        ZevPanelTest::TearDown();
    }

    // Paced touches; what they do is waited for with deadlines.
    void tap(Point p)
    {
        touch(p.x, p.y, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        touch(p.x, p.y, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    std::vector<GfRgb> shot(const Area& area) { return shootArea(m_shot, area); }
    // Taps the button and waits until the popup's key covers what was there.
    bool openKeys(Point button, const Area& key)
    {
        const std::vector<GfRgb> before = shot(key);
        tap(button);
        return !steady(
            std::chrono::milliseconds(100), testDeadlineMs(10000), [&] { return shot(key); },
            [&](const auto& pixels) {
                return pixels != before;
            }).empty();
    }
    // Taps the popup's closing key and waits until the popup no longer
    // covers its key: a touch sent before would land on the closing popup.
    bool closeKeys(Point close, const Area& key)
    {
        const std::vector<GfRgb> shown = shot(key);
        tap(close);
        return !steady(
            std::chrono::milliseconds(100), testDeadlineMs(10000), [&] { return shot(key); },
            [&](const auto& pixels) {
                return pixels != shown;
            }).empty();
    }
    bool waitOutput(const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (output().find(text) == std::string::npos)
            if (Clock::now() > end)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return true;
    }
    // The entries the connection manager has deleted so far.
    size_t deletions()
    {
        const std::string all = output();
        const std::string line = "VpcManager::deleteVpcEntry [";
        size_t n = 0;
        for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1))
            ++n;
        return n;
    }
    // Until the manager has deleted one more entry (it does within a cycle of 5 s).
    void waitDeletion(size_t before)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(15000));
        while (deletions() == before && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    void type(const std::string& letters)
    {
        for (char c : letters)
            tap(keyboardLetter(c));
    }

    std::string m_shot;
    uint16_t m_port = 0;
    uint16_t m_lockedPort = 0;
    std::string m_passwordFile;
    std::unique_ptr<XDisplay> m_open;
    std::unique_ptr<XDisplay> m_locked;
};

TEST_F(ZevDesktop, TheButtonShowsTheDesktopScaledAndFollowsTheCommands)
{
    if (!onPath("Xvnc") || !onPath("x11vnc"))
        GTEST_SKIP() << "Xvnc or x11vnc is not installed";
    startServers("s3cret");
    ASSERT_FALSE(HasFatalFailure());
    const uint16_t lockedPort = m_lockedPort;

    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    showDesktop(deadline);
    ASSERT_FALSE(HasFatalFailure());
    // The whole desktop in the 600 x 480 top-left corner of the button, the
    // page's background beside it and the Home button on the right.
    const std::vector<GfRgb> picture = steady(
        std::chrono::milliseconds(300), testDeadlineMs(15000),
        [&] {
            int w = 0;
            int h = 0;
            return shoot(m_shot, &w, &h);
        },
        [](const auto&) { return true; });
    ASSERT_FALSE(picture.empty()) << "the desktop page did not settle\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/demo_desktop.png", m_shot));

    // A touch presses the mouse router's button (1) at the remote point under
    // the finger: (150, 120) shrunk by 120/256 is (319, 255) on the desktop.
    {
        XInputWatch watch(m_open->name());
        ASSERT_TRUE(watch.ready());
        touch(150, 120, true);
        touch(150, 120, false);
        XInputWatch::Input input;
        ASSERT_TRUE(watch.next(input, testDeadlineMs(10000))) << "the touch does not reach the desktop\n" << output();
        EXPECT_EQ(input.kind, XInputWatch::Kind::ButtonDown);
        EXPECT_EQ(input.button, 1u);
        EXPECT_EQ(input.x, 319);
        EXPECT_EQ(input.y, 255);
    }

    // The page's "Log off" and "Log on" buttons push channels 311 and 312 of
    // port 0, which the connection manager hands to the view with the focus.
    const size_t deletedBefore = deletions();
    touch(720, 428, true);
    touch(720, 428, false);
    ASSERT_TRUE(waitDesktop(false, testDeadlineMs(15000))) << "still shown after Log off\n" << output();
    // The status in the button: its host and "No connection", centred, once
    // the manager has deleted the entry (within a cycle of 5 s).
    waitDeletion(deletedBefore);
    // The status comes in more than one drawing pass: the picture at rest.
    EXPECT_TRUE(restsShowing("integration/demo_desktop_off.png", Area { 0, 0, 800, 480 }, testDeadlineMs(15000)))
        << output();
    touch(720, 356, true);
    touch(720, 356, false);
    ASSERT_TRUE(waitDesktop(true, testDeadlineMs(30000))) << "not shown again after Log on\n" << output();

    command("^BVL-30,0");
    ASSERT_TRUE(waitDesktop(false, testDeadlineMs(15000))) << "still shown after logging off\n" << output();
    command("^BVL-30,1");
    ASSERT_TRUE(waitDesktop(true, testDeadlineMs(30000))) << "not shown again after logging on\n" << output();

    // An empty host logs off; a host logs on again.
    command("^BVN-30,");
    ASSERT_TRUE(waitDesktop(false, testDeadlineMs(15000))) << "still shown without a host\n" << output();
    command("^BVN-30,127.0.0.1");
    ASSERT_TRUE(waitDesktop(true, testDeadlineMs(30000))) << "not shown with its host again\n" << output();

    // The locked server: without a password it fails, with it the desktop shows.
    command("^BVT-30," + std::to_string(lockedPort));
    ASSERT_TRUE(waitDesktop(false, testDeadlineMs(15000))) << output();
    command("^BVL-30,0");
    command("^BVP-30,s3cret");
    EXPECT_TRUE(waitDesktop(true, testDeadlineMs(30000))) << "the password did not open the server\n" << output();
    EXPECT_EQ(output().find("s3cret"), std::string::npos) << "the password is never logged";

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(15000))), 0) << output();
}

TEST_F(ZevDesktop, TheKeyboardsSetPasswordPortAndHostAndKeepTheirKeysFromTheDesktop)
{
    if (!onPath("Xvnc"))
        GTEST_SKIP() << "Xvnc is not installed";
    startServers("sesame");
    ASSERT_FALSE(HasFatalFailure());
    const uint16_t port = m_port;
    const uint16_t lockedPort = m_lockedPort;
    XInputWatch watch(m_open->name());
    ASSERT_TRUE(watch.ready());
    PtyEventDevice usbKeyboard(sysroot, 3, "zev test USB Keyboard");
    ASSERT_TRUE(usbKeyboard.ok());

    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    showDesktop(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitOutput("Assigning KeyboardHandler for /dev/input/event3", testDeadlineMs(10000))) << output();

    // A password typed while the view is connected: its keys stay on the
    // panel, and the logon it asks for is refused while the entry is live.
    ASSERT_TRUE(openKeys(c_passwordButton, c_keyboardKeyS)) << "no password keyboard\n" << output();
    type("sesame");
    ASSERT_TRUE(closeKeys(c_keyDone, c_keyboardKeyS)) << "the password keyboard stays\n" << output();
    ASSERT_TRUE(waitOutput("VirtualPcView::logon 127.0.0.1 is not allowed", testDeadlineMs(10000))) << output();
    ASSERT_TRUE(waitDesktop(true, testDeadlineMs(10000))) << "the keyboard stays over the desktop\n" << output();
    // The first input the desktop gets is the touch after the keyboard.
    tap(Point { 150, 120 });
    XInputWatch::Input input;
    ASSERT_TRUE(watch.next(input, testDeadlineMs(10000))) << "the touch does not reach the desktop\n" << output();
    EXPECT_EQ(input.kind, XInputWatch::Kind::ButtonDown) << "keysym 0x" << std::hex << input.keysym;
    EXPECT_EQ(input.x, 319);
    EXPECT_EQ(input.y, 255);
    ASSERT_TRUE(watch.next(input, testDeadlineMs(10000))) << output();
    EXPECT_EQ(input.kind, XInputWatch::Kind::ButtonUp);

    // The keys of a USB keyboard reach the desktop as X key symbols.
    for (const auto& [code, keysym] : { std::pair { KEY_F5, 0xffc2ul }, std::pair { KEY_Q, 0x71ul } }) {
        usbKeyboard.write(
            { { EV_MSC, MSC_SCAN, 0x70000 + code }, { EV_KEY, uint16_t(code), 1 }, { EV_SYN, SYN_REPORT, 0 } });
        usbKeyboard.write({ { EV_KEY, uint16_t(code), 0 }, { EV_SYN, SYN_REPORT, 0 } });
        for (XInputWatch::Kind kind : { XInputWatch::Kind::KeyDown, XInputWatch::Kind::KeyUp }) {
            ASSERT_TRUE(watch.next(input, testDeadlineMs(10000))) << "no key " << code << "\n" << output();
            EXPECT_EQ(input.kind, kind) << code;
            EXPECT_EQ(input.keysym, keysym) << code;
        }
    }

    // The keypad shows the port; deleted and typed anew it moves the view to
    // the locked server, which refuses it without a password.
    ASSERT_TRUE(openKeys(c_portButton, c_keypadKey5)) << "no port keypad\n" << output();
    for (size_t i = 0; i < std::to_string(port).size(); ++i)
        tap(c_keypadDel);
    for (char digit : std::to_string(lockedPort))
        tap(keypadDigit(digit - '0'));
    tap(c_keypadOk);
    ASSERT_TRUE(waitOutput("VirtualPcView::set Port " + std::to_string(lockedPort), testDeadlineMs(10000))) << output();
    ASSERT_TRUE(waitDesktop(false, testDeadlineMs(15000))) << output();

    // Logged off, the password keyboard logs on with what is typed.
    // The keypad may still be going when the button is first touched: the
    // touch is repeated until the view has logged off.
    const size_t deleted = deletions();
    const size_t logoffs = outputCount("VirtualPcView::logoff");
    for (int attempt = 0; attempt < 3 && outputCount("VirtualPcView::logoff") == logoffs; ++attempt) {
        tap(c_logoffButton);
        waitOutputCount("VirtualPcView::logoff", logoffs + 1, testDeadlineMs(5000));
    }
    ASSERT_GT(outputCount("VirtualPcView::logoff"), logoffs) << "the view did not log off\n" << output();
    waitDeletion(deleted);
    ASSERT_TRUE(openKeys(c_passwordButton, c_keyboardKeyS)) << "no password keyboard\n" << output();
    type("sesame");
    tap(c_keyDone);
    EXPECT_TRUE(waitDesktop(true, testDeadlineMs(30000))) << "the typed password did not open the server\n" << output();

    // The host keyboard starts with the host; Done sets it again.
    ASSERT_TRUE(openKeys(c_hostButton, c_keyboardKeyS)) << "no host keyboard\n" << output();
    tap(c_keyDone);
    EXPECT_TRUE(waitOutput("VirtualPcView::set Host [127.0.0.1]", testDeadlineMs(10000))) << output();
    EXPECT_TRUE(waitDesktop(true, testDeadlineMs(10000))) << output();
    EXPECT_EQ(output().find("sesame"), std::string::npos) << "the password is never logged";

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(15000))), 0) << output();
}

// With drawing turned on in the project ("ea", with the annotation host's
// address and port), the button is an annotation surface over the desktop:
// its logon gives it the focus, which opens the annotation link with the
// settings for the button's 640 x 480; touches become strokes at the
// annotation host and never reach the desktop; "^TNB-" and "?TNB-" for the
// button's address reach its annotation.
TEST_F(ZevDesktop, DrawingOverTheDesktopGoesToTheAnnotationHost)
{
    if (!onPath("Xvnc"))
        GTEST_SKIP() << "Xvnc is not installed";
    Host annotationHost;
    m_port = freeLoopbackTcpPort();
    m_open = startXvnc(m_port, "");
    ASSERT_NE(m_open, nullptr);
    XInputWatch watch(m_open->name());
    ASSERT_TRUE(watch.ready());
    const std::string project = "/opt/qel/user/QELPanel/desktop.xml";
    std::string page = sysroot.read(project);
    const std::string fit = "<sf>1</sf>";
    const size_t at = page.find(fit);
    ASSERT_NE(at, std::string::npos) << page;
    page.insert(at + fit.size(), "<ea>1</ea><ha>127.0.0.1</ha><pa>" + std::to_string(annotationHost.port()) + "</pa>");
    sysroot.write(project, page);

    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    showDesktop(deadline);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(annotationHost.accept(testDeadlineMs(15000))) << "no annotation link\n" << output();
    std::vector<std::string> seen;
    ASSERT_TRUE(annotationHost.receive("SetMode-0", testDeadlineMs(15000), seen)) << output();
    const std::vector<std::string> settings { "StartAnno-640,480", "SetOpacity-255", "SetPen-0,0,0,255,4,0",
        "SetFontSize-12", "SetMode-0" };
    ASSERT_GE(seen.size(), settings.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + settings.size()), settings);

    seen.clear();
    touch(150, 120, true);
    // The press reaches the view after its hit delay; a drag before that
    // would be taken for a scroll.
    ASSERT_TRUE(annotationHost.receive("Down-150,120", testDeadlineMs(10000), seen)) << output();
    touch(170, 140, true);
    touch(170, 140, false);
    ASSERT_TRUE(annotationHost.receive("Up-", testDeadlineMs(10000), seen)) << output();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Move-170,140"), seen.end());

    seen.clear();
    command("^TNB-30,PENWIDTH,9");
    EXPECT_TRUE(annotationHost.receive("SetPen-0,0,0,255,9,0", testDeadlineMs(10000), seen)) << output();
    command("?TNB-30,PENWIDTH");
    ASSERT_TRUE(waitMaster("log=rx:Custom_DM", testDeadlineMs(10000))) << output();
    const auto reply = ask("master-last name=Custom_DM");
    EXPECT_EQ(reply.number("event_type"), 1501);
    EXPECT_EQ(reply.number("value1"), 9);

    // The desktop was shown all along and got none of the stroke; the
    // annotation host has long had it, so a button press would be there.
    EXPECT_TRUE(waitDesktop(true, testDeadlineMs(10000))) << output();
    XInputWatch::Input input;
    EXPECT_FALSE(watch.next(input, 500)) << "the stroke reached the desktop";

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(15000))), 0) << output();
}

} // namespace
