// A finger on the demo's screen, from the touch device to the master: zev
// runs on the demo's root with the master simulator on loopback, the test
// writes the kernel's input_event records into the touch device (a FIFO at
// "/dev/input/event0", the demo board's multi-touch screen), and the doorbell button of the power-up page shows
// its pressed state on the frame buffer while the master sees the push and
// then the release of its channel.
#include "ZevPanelTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::chrono::milliseconds c_shotInterval { 100 };

// The doorbell of the demo's "Home" page: port 1, channel 4, momentary.
constexpr ZevPanelTest::Area c_doorbell { 280, 222, 240, 110 };
constexpr int c_doorbellChannel = 4;

class ZevTouch : public ZevPanelTest {
protected:
    // The doorbell's pixels in a picture of the screen; empty when fbshot
    // cannot take one.
    std::vector<GfRgb> doorbell() { return shootArea(sysroot.path("/tmp/touch.png"), c_doorbell); }

    static bool uniform(const std::vector<GfRgb>& pixels)
    {
        for (GfRgb pixel : pixels)
            if (pixel != pixels.front())
                return false;
        return true;
    }

    // Shots until the area is painted and two in a row agree, and until
    // done says so; empty at the deadline.
    template <class Done> std::vector<GfRgb> steadyDoorbell(int ms, Done done)
    {
        return steady(
            c_shotInterval, ms, [&] { return doorbell(); },
            [&](const std::vector<GfRgb>& area) { return !uniform(area) && done(area); });
    }
};

// The board's hard buttons (event1): each event of a read is logged as it
// left the packet, a key with its place in the read. The touch screen's
// device told its start and its end when it was made.
TEST_F(ZevTouch, TheHardButtonsEventsAreLoggedOneByOne)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const int buttons = ::open(sysroot.path("/dev/input/event1").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(buttons, 0) << std::strerror(errno);
    input_event records[2] {};
    records[0].type = EV_KEY;
    records[0].code = 256;
    records[0].value = 1;
    records[1].type = EV_SYN;
    records[1].code = SYN_REPORT;
    ASSERT_EQ(::write(buttons, records, sizeof records), static_cast<ssize_t>(sizeof records));
    EXPECT_TRUE(
        waitOutputCount("Idx    1 Type    0 Code    0 Value        0 p_matrixBuf[0]: E", 1, testDeadlineMs(20000)))
        << output();
    const std::string log = output();
    const size_t key = log.find("handleBtnInput type: 100 value: 1 (yalv=0)");
    EXPECT_NE(key, std::string::npos) << log;
    EXPECT_NE(log.find("Idx    0 Type    1 Code  100 Value        1 p_matrixBuf[0]: E", key), std::string::npos) << log;
    const size_t start = log.find("MTInputDevice::MTInputDevice() Start");
    EXPECT_NE(start, std::string::npos) << log;
    EXPECT_NE(log.find("MtInputDevice::MtInputDevice()[", start), std::string::npos) << log;
    ::close(buttons);
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::seconds(30)), 0) << output();
}

TEST_F(ZevTouch, DoorbellShowsItsPressAndTheMasterSeesPushAndRelease)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> idle = steadyDoorbell(testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(idle.empty()) << "no steady picture of the page\n" << output();

    const int x = c_doorbell.left + c_doorbell.width / 2;
    const int y = c_doorbell.top + c_doorbell.height / 2;
    touch(x, y, true);
    ASSERT_TRUE(waitMaster("log=rx:InputChannelON_DM", testDeadlineMs(10000))) << output();
    auto push = ask("master-last name=InputChannelON_DM");
    EXPECT_EQ(push.number("channel"), c_doorbellChannel);
    EXPECT_EQ(push.number("port"), 1);
    EXPECT_EQ(push.number("device"), c_deviceNumber);
    const std::vector<GfRgb> pressed
        = steadyDoorbell(testDeadlineMs(10000), [&](const auto& area) { return area != idle; });
    EXPECT_FALSE(pressed.empty()) << "the doorbell does not show its press\n" << output();

    touch(x, y, false);
    ASSERT_TRUE(waitMaster("log=rx:InputChannelOFF_DM", testDeadlineMs(10000))) << output();
    auto release = ask("master-last name=InputChannelOFF_DM");
    EXPECT_EQ(release.number("channel"), c_doorbellChannel);
    EXPECT_EQ(release.number("port"), 1);
    const std::vector<GfRgb> again
        = steadyDoorbell(testDeadlineMs(10000), [&](const auto& area) { return area == idle; });
    EXPECT_FALSE(again.empty()) << "the doorbell stays pressed\n" << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The master's page commands reach the panel through the parser's page group:
// "PAGE-Lights" puts another page on the screen, "PAGE-Home" brings the
// power-up page back.
TEST_F(ZevTouch, TheMastersPageCommandsFlipTheScreen)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> home = steadyDoorbell(testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the page\n" << output();

    command("PAGE-Lights");
    const std::vector<GfRgb> lights
        = steadyDoorbell(testDeadlineMs(10000), [&](const auto& area) { return area != home; });
    EXPECT_FALSE(lights.empty()) << "the page did not change\n" << output();

    command("PAGE-Home");
    const std::vector<GfRgb> back
        = steadyDoorbell(testDeadlineMs(10000), [&](const auto& area) { return area == home; });
    EXPECT_FALSE(back.empty()) << "the power-up page did not come back\n" << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The scene button of "Lights" is a multi-state button: when the master turns
// its channel on it steps through its states (half a second each) to its last
// one, and back to its first when the channel goes off.
TEST_F(ZevTouch, TheSceneButtonAnimatesThroughItsStatesWithItsChannel)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    // A point of the scene button's fill, clear of its border and text; on
    // "Home" it lies between two buttons.
    constexpr int c_x = 536 + 30;
    constexpr int c_y = 214;
    const std::string file = sysroot.path("/tmp/scene.png");
    auto sample = [&]() -> GfRgb {
        const std::string shot = std::string(ZEV_BIN_DIR) + "/fbshot '" + file + "' >/dev/null 2>&1";
        if (std::system(shot.c_str()) != 0)
            return 0xFFFFFFFFu;
        int width = 0;
        int height = 0;
        std::vector<GfRgb> screen = golden::readPng(file, &width, &height);
        if (width <= c_x || height <= c_y)
            return 0xFFFFFFFFu;
        return screen[static_cast<size_t>(c_y) * width + c_x] & 0x00FFFFFFu;
    };
    // The colours the point shows until one (the target, when given) has
    // held for a second.
    auto colours = [&](int ms, GfRgb target = 0xFFFFFFFFu) {
        std::vector<GfRgb> seen;
        auto held = Clock::now();
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            const GfRgb now = sample();
            if (now != 0xFFFFFFFFu && (seen.empty() || now != seen.back())) {
                seen.push_back(now);
                held = Clock::now();
            } else if (!seen.empty() && (target == 0xFFFFFFFFu || seen.back() == target)
                && Clock::now() - held > std::chrono::seconds(1)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return seen;
    };
    const std::vector<GfRgb> home = colours(testDeadlineMs(20000));
    ASSERT_FALSE(home.empty()) << output();
    command("PAGE-Lights");
    std::vector<GfRgb> before;
    const auto flipEnd = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    do
        before = colours(testDeadlineMs(5000));
    while ((before.empty() || before.back() == home.back()) && Clock::now() < flipEnd);
    ASSERT_FALSE(before.empty()) << output();
    ASSERT_NE(before.back(), home.back()) << "the page did not change\n" << output();
    const GfRgb first = before.back();

    ask("net-send cmd=OutputChannelON_MD device=" + std::to_string(c_deviceNumber)
        + " port=1 system=" + std::to_string(c_masterSystem) + " channel=15");
    // Palette colour 9 is the last state's fill; one state at least shows on
    // the way there.
    constexpr GfRgb c_lastFill = 0xFFD75Eu;
    std::vector<GfRgb> up = colours(testDeadlineMs(20000), c_lastFill);
    ASSERT_FALSE(up.empty()) << output();
    EXPECT_EQ(up.back(), c_lastFill) << output();
    if (up.front() != first)
        up.insert(up.begin(), first);
    EXPECT_GE(up.size(), 3u) << "the button jumped instead of stepping";

    ask("net-send cmd=OutputChannelOFF_MD device=" + std::to_string(c_deviceNumber)
        + " port=1 system=" + std::to_string(c_masterSystem) + " channel=15");
    const std::vector<GfRgb> down = colours(testDeadlineMs(20000), first);
    ASSERT_FALSE(down.empty()) << output();
    EXPECT_EQ(down.back(), first);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// A finger drawn down the bare left edge of "Home" is a gesture: the master
// gets the recogniser's report (custom event 600 on port 1, code 2 "down").
TEST_F(ZevTouch, AStrokeDownTheScreenReachesTheMasterAsAGesture)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> idle = steadyDoorbell(testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(idle.empty()) << "no steady picture of the page\n" << output();

    for (int y = 100; y <= 400; y += 15) {
        touch(10, y, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    touch(10, 400, false);
    ASSERT_TRUE(waitMaster("log=rx:Custom_DM", testDeadlineMs(10000))) << output();
    auto report = ask("master-last name=Custom_DM");
    EXPECT_EQ(report.number("port"), 1);
    EXPECT_EQ(report.number("event_address"), 1);
    EXPECT_EQ(report.number("event_type"), 600);
    EXPECT_EQ(report.number("value1"), 2);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
