// A finger on the demo's screen, from the touch device to the master: zev
// runs on the demo's root with the master simulator on loopback, the test
// writes the kernel's input_event records into the touch device (a FIFO at
// "/dev/input/event0", the demo board's multi-touch screen), and the doorbell button of the power-up page shows
// its pressed state on the frame buffer while the master sees the push and
// then the release of its channel.
#include "support/VorpCodecPeer.h"
#include "ZevLinkSupport.h"
#include "ZevProcess.h"
#include "support/GoldenImage.h"
#include "support/ExamplesRoot.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <linux/input.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int c_deviceNumber = 10001;
constexpr int c_masterSystem = 1;
constexpr const char* c_settingsFile = "/opt/qel/local.leq";
constexpr const char* c_touchDevice = "/dev/input/event0";
constexpr std::chrono::milliseconds c_shotInterval{100};

// The doorbell of the demo's "Home" page: port 1, channel 4, momentary.
struct Area {
    int left, top, width, height;
};
constexpr Area c_doorbell{280, 222, 240, 110};
constexpr int c_doorbellChannel = 4;

class ZevTouch : public SysRootTest {
protected:
    void SetUp() override
    {
        ZevProcess::prepareEnvironment(sysroot);
        ASSERT_EQ(installExamples(sysroot), "");
        ASSERT_EQ(::mkdir(sysroot.path("/dev/input").c_str(), 0755), 0);
        ASSERT_EQ(::mkfifo(sysroot.path(c_touchDevice).c_str(), 0600), 0);
        // Held open for writing all along: written records wait in the FIFO
        // until zev reads them, and zev never sees the device end.
        m_device = ::open(sysroot.path(c_touchDevice).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(m_device, 0) << std::strerror(errno);
    }
    void TearDown() override
    {
        if (m_device >= 0)
            ::close(m_device);
    }

    // The demo's settings with a master reached by URL on loopback.
    void connectToMaster(uint16_t port)
    {
        std::string settings = sysroot.read(c_settingsFile);
        setMasterSettings(settings, c_deviceNumber, "127.0.0.1", c_masterSystem, port);
        sysroot.write(c_settingsFile, settings);
    }

    // zev on the demo, registered with the master simulator on loopback.
    void startOnline(ZevLinkDeadline& deadline)
    {
        master = std::make_unique<VorpCodecPeer>(VORP_MASTER);
        ASSERT_TRUE(master->running());
        const uint16_t port = listenOnLoopback(*master, c_masterSystem);
        ASSERT_NE(port, 0);
        connectToMaster(port);
        zev = std::make_unique<ZevProcess>(sysroot, std::vector<std::string>{"all"});
        ASSERT_TRUE(zev->started());
        deadline.watch(zev->pid());
        ASSERT_TRUE(waitMaster("phase=online", testDeadlineMs(30000))) << output();
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }

    VorpCodecPeer::Answer ask(const std::string& request)
    {
        auto answer = master->ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error;
        return answer;
    }

    // The master's state once its conditions hold, asked in short rounds.
    bool waitMaster(const std::string& conditions, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (master->ask("net-wait timeout=500 " + conditions).ok)
                return true;
            if (Clock::now() > end || zev->wait(std::chrono::milliseconds(0)) != -1)
                return false;
        }
    }

    // One contact of the multi-touch protocol with slots, as the kernel
    // writes it: down (a tracking id) at (x, y), or up (-1).
    void touch(int x, int y, bool down)
    {
        std::vector<input_event> records;
        auto put = [&](uint16_t type, uint16_t code, int32_t value) {
            input_event record{};
            record.type = type;
            record.code = code;
            record.value = value;
            records.push_back(record);
        };
        put(EV_ABS, ABS_MT_SLOT, 0);
        put(EV_ABS, ABS_MT_TRACKING_ID, down ? 1 : -1);
        if (down) {
            put(EV_ABS, ABS_MT_POSITION_X, x);
            put(EV_ABS, ABS_MT_POSITION_Y, y);
            put(EV_ABS, ABS_MT_TOUCH_MAJOR, 10);
        }
        put(EV_SYN, SYN_REPORT, 0);
        const size_t bytes = records.size() * sizeof(input_event);
        ASSERT_EQ(::write(m_device, records.data(), bytes), static_cast<ssize_t>(bytes));
    }

    // The doorbell's pixels in a picture of the screen; empty when fbshot
    // cannot take one.
    std::vector<GfRgb> doorbell()
    {
        const std::string file = sysroot.path("/tmp/touch.png");
        const std::string command = std::string(ZEV_BIN_DIR) + "/fbshot '" + file + "'";
        if (std::system(command.c_str()) != 0)
            return {};
        int width = 0;
        int height = 0;
        std::vector<GfRgb> screen = golden::readPng(file, &width, &height);
        if (width < c_doorbell.left + c_doorbell.width || height < c_doorbell.top + c_doorbell.height)
            return {};
        std::vector<GfRgb> area;
        for (int y = c_doorbell.top; y < c_doorbell.top + c_doorbell.height; ++y)
            for (int x = c_doorbell.left; x < c_doorbell.left + c_doorbell.width; ++x)
                area.push_back(screen[static_cast<size_t>(y) * width + x] & 0x00FFFFFFu);
        return area;
    }

    static bool uniform(const std::vector<GfRgb>& pixels)
    {
        for (GfRgb pixel : pixels)
            if (pixel != pixels.front())
                return false;
        return true;
    }

    // Shots until the area is painted and two in a row agree, and until
    // done says so; empty at the deadline.
    template <class Done>
    std::vector<GfRgb> steadyDoorbell(int ms, Done done)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        std::vector<GfRgb> previous;
        while (Clock::now() < end) {
            std::this_thread::sleep_for(c_shotInterval);
            std::vector<GfRgb> area = doorbell();
            if (!area.empty() && !uniform(area) && area == previous && done(area))
                return area;
            previous = std::move(area);
        }
        return {};
    }

    int m_device = -1;
    std::unique_ptr<VorpCodecPeer> master;
    std::unique_ptr<ZevProcess> zev;
};

TEST_F(ZevTouch, DoorbellShowsItsPressAndTheMasterSeesPushAndRelease)
{
    ZevLinkDeadline deadline(testDeadlineMs(90000));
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
    const std::vector<GfRgb> pressed =
        steadyDoorbell(testDeadlineMs(10000), [&](const auto& area) { return area != idle; });
    EXPECT_FALSE(pressed.empty()) << "the doorbell does not show its press\n" << output();

    touch(x, y, false);
    ASSERT_TRUE(waitMaster("log=rx:InputChannelOFF_DM", testDeadlineMs(10000))) << output();
    auto release = ask("master-last name=InputChannelOFF_DM");
    EXPECT_EQ(release.number("channel"), c_doorbellChannel);
    EXPECT_EQ(release.number("port"), 1);
    const std::vector<GfRgb> again =
        steadyDoorbell(testDeadlineMs(10000), [&](const auto& area) { return area == idle; });
    EXPECT_FALSE(again.empty()) << "the doorbell stays pressed\n" << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The master's page commands reach the panel through the parser's page group:
// "PAGE-Lights" puts another page on the screen, "PAGE-Home" brings the
// power-up page back.
TEST_F(ZevTouch, TheMastersPageCommandsFlipTheScreen)
{
    ZevLinkDeadline deadline(testDeadlineMs(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> home = steadyDoorbell(testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the page\n" << output();

    auto command = [&](const std::string& text) {
        std::string hex;
        char digits[3];
        for (unsigned char c : text) {
            std::snprintf(digits, sizeof digits, "%02x", c);
            hex += digits;
        }
        ask("net-send cmd=Command_MD device=" + std::to_string(c_deviceNumber) + " port=1 system="
            + std::to_string(c_masterSystem) + " text_type=1 text=" + hex);
    };
    command("PAGE-Lights");
    const std::vector<GfRgb> lights =
        steadyDoorbell(testDeadlineMs(10000), [&](const auto& area) { return area != home; });
    EXPECT_FALSE(lights.empty()) << "the page did not change\n" << output();

    command("PAGE-Home");
    const std::vector<GfRgb> back =
        steadyDoorbell(testDeadlineMs(10000), [&](const auto& area) { return area == home; });
    EXPECT_FALSE(back.empty()) << "the power-up page did not come back\n" << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The scene button of "Lights" is a multi-state button: when the master turns
// its channel on it steps through its states (half a second each) to its last
// one, and back to its first when the channel goes off.
TEST_F(ZevTouch, TheSceneButtonAnimatesThroughItsStatesWithItsChannel)
{
    ZevLinkDeadline deadline(testDeadlineMs(90000));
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
    std::string hex;
    char digits[3];
    for (unsigned char c : std::string("PAGE-Lights")) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    ask("net-send cmd=Command_MD device=" + std::to_string(c_deviceNumber) + " port=1 system="
        + std::to_string(c_masterSystem) + " text_type=1 text=" + hex);
    std::vector<GfRgb> before;
    const auto flipEnd = Clock::now() + std::chrono::milliseconds(testDeadlineMs(20000));
    do
        before = colours(testDeadlineMs(5000));
    while ((before.empty() || before.back() == home.back()) && Clock::now() < flipEnd);
    ASSERT_FALSE(before.empty()) << output();
    ASSERT_NE(before.back(), home.back()) << "the page did not change\n" << output();
    const GfRgb first = before.back();

    ask("net-send cmd=OutputChannelON_MD device=" + std::to_string(c_deviceNumber) + " port=1 system="
        + std::to_string(c_masterSystem) + " channel=15");
    // Palette colour 9 is the last state's fill; one state at least shows on
    // the way there.
    constexpr GfRgb c_lastFill = 0xFFD75Eu;
    std::vector<GfRgb> up = colours(testDeadlineMs(20000), c_lastFill);
    ASSERT_FALSE(up.empty()) << output();
    EXPECT_EQ(up.back(), c_lastFill) << output();
    if (up.front() != first)
        up.insert(up.begin(), first);
    EXPECT_GE(up.size(), 3u) << "the button jumped instead of stepping";

    ask("net-send cmd=OutputChannelOFF_MD device=" + std::to_string(c_deviceNumber) + " port=1 system="
        + std::to_string(c_masterSystem) + " channel=15");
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
    ZevLinkDeadline deadline(testDeadlineMs(90000));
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
