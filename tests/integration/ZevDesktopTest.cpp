// The demo's "Desktop" page shows a TigerVNC Xvnc desktop: a 1280 x 1024
// display in the 640 x 480 virtual-PC button, shrunk to fit (scale 120/256).
// The master points the button at the test's server with "^BVT-", logs it
// off and on with "^BVL-", empties and sets its host with "^BVN-", and hands
// it the password of a second, password-protected server with "^BVP-"; the
// frame buffer pictures (tools/fbshot) show the remote picture or the status;
// a touch on the button reaches xev on the desktop as a press of button 1,
// and the page's Log off and Log on buttons act through port-0 channels.
#include "ServerTools.h"
#include "XDisplay.h"
#include "ZevPanelTest.h"
#include "support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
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

    std::string m_shot;
};

TEST_F(ZevDesktop, TheButtonShowsTheDesktopScaledAndFollowsTheCommands)
{
    if (!onPath("Xvnc") || !onPath("x11vnc"))
        GTEST_SKIP() << "Xvnc or x11vnc is not installed";
    const uint16_t port = freeLoopbackTcpPort();
    std::unique_ptr<XDisplay> x = startXvnc(port, "");
    ASSERT_NE(x, nullptr);
    const uint16_t lockedPort = freeLoopbackTcpPort();
    const std::string file = passwordFile("s3cret");
    ASSERT_FALSE(file.empty());
    std::unique_ptr<XDisplay> locked = startXvnc(lockedPort, file);
    ASSERT_NE(locked, nullptr);

    ZevLinkDeadline deadline(testDeadlineMs(180000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    m_shot = sysroot.path("/tmp/desktop.png");

    command("PAGE-Desktop");
    command("^BVT-30," + std::to_string(port));
    ASSERT_TRUE(waitDesktop(true, testDeadlineMs(30000))) << "the desktop is not shown\n" << output();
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
    if (onPath("xev")) {
        TestProcess xev(
            { "xev", "-display", x->name(), "-root", "-event", "button" }, TestProcess::Pipes { false, true, false });
        ASSERT_TRUE(xev.started());
        std::string log;
        bool pressed = false;
        // xev may not watch the root window yet: touch again until it shows.
        for (int i = 0; i < 20 && !pressed; ++i) {
            touch(150, 120, true);
            touch(150, 120, false);
            const auto end = Clock::now() + std::chrono::milliseconds(1000);
            while (!pressed && Clock::now() < end) {
                const std::string line = xev.readLine(200);
                log += line + "\n";
                pressed = line.find("(319,255)") != std::string::npos;
            }
        }
        EXPECT_TRUE(pressed) << log << output();
        // The button follows on the next line.
        for (int i = 0; i < 5 && log.find("button ") == std::string::npos; ++i)
            log += xev.readLine(1000) + "\n";
        EXPECT_NE(log.find("ButtonPress"), std::string::npos) << log;
        EXPECT_NE(log.find("button 1"), std::string::npos) << log;
    }

    // The page's "Log off" and "Log on" buttons push channels 311 and 312 of
    // port 0, which the connection manager hands to the view with the focus.
    auto deletions = [this] {
        const std::string text = output();
        size_t count = 0;
        for (size_t at = text.find("VpcManager::deleteVpcEntry ["); at != std::string::npos;
             at = text.find("VpcManager::deleteVpcEntry [", at + 1))
            ++count;
        return count;
    };
    const size_t deletedBefore = deletions();
    touch(720, 428, true);
    touch(720, 428, false);
    ASSERT_TRUE(waitDesktop(false, testDeadlineMs(15000))) << "still shown after Log off\n" << output();
    // The status in the button: its host and "No connection", centred, once
    // the manager has deleted the entry (within a cycle of 5 s).
    const auto deleted = Clock::now() + std::chrono::milliseconds(testDeadlineMs(15000));
    while (deletions() == deletedBefore && Clock::now() < deleted)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::vector<GfRgb> off = steady(
        std::chrono::milliseconds(300), testDeadlineMs(15000),
        [&] {
            int w = 0;
            int h = 0;
            return shoot(m_shot, &w, &h);
        },
        [](const auto&) { return true; });
    ASSERT_FALSE(off.empty()) << "the logged-off page did not settle\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/demo_desktop_off.png", m_shot));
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
    ::unlink(file.c_str());
}

} // namespace
