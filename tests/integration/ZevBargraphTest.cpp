// Bargraphs of the demo's "Levels" page, from the touch device to the master
// and back: zev runs on the demo's root with the master simulator on
// loopback; a touch on the power-up page's "top left" button flips to the
// page; kernel touch records written into the touch device drag the volume
// bar, and the master receives its levels; levels the master sends move the
// shade bar's fill and pick the fan bar's state, seen in pictures of the
// frame buffer (tools/fbshot); a finger on the joystick sends its two levels.
#include "ZevPanelTest.h"

#include <gtest/gtest.h>

#include <linux/input.h>

#include <array>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Point {
    int x, y;
};
// Home's "top left" button flips to "Levels".
constexpr Point c_levelsButton { 144, 404 };
// The volume bar: 24,184 480x64 on level 3, the slider bar of the page; its
// empty look is palette colour 2, its full look colour 5.
constexpr int c_volumeLeft = 24;
constexpr int c_volumeWidth = 480;
constexpr int c_volumeY = 216;
constexpr int c_volumeLevel = 3;
constexpr GfRgb c_volumeEmpty = 0x1B2A44;
constexpr GfRgb c_volumeFull = 0x2E7DD7;
constexpr Point c_volumeProbe { 300, 200 };
// The shade bar: 536,96 64x360 on level 2, empty colour 3, full colour 7.
constexpr int c_shadeLevel = 2;
constexpr Point c_shadeProbe { 568, 276 };
constexpr GfRgb c_shadeEmpty = 0x26395C;
constexpr GfRgb c_shadeFull = 0x2EA043;
// The fan's multi-state bar: 24,264 480x72 on level 4, four states; the
// last one's fill is colour 7.
constexpr int c_fanLevel = 4;
constexpr Point c_fanProbe { 60, 280 };
constexpr GfRgb c_fanOff = 0x1B2A44;
constexpr GfRgb c_fanHigh = 0x2EA043;
// The camera joystick: 624,96 152x152 on levels 5 (X) and 6 (Y).
constexpr Point c_joystickCentre { 700, 172 };
constexpr int c_joystickYLevel = 6;

class ZevBargraph : public ZevPanelTest {
protected:
    // The last level the master received for level, once done holds for it;
    // -1 at the deadline.
    long waitLevel(int level, const std::function<bool(long)>& done, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            auto last = master->ask("master-last name=LevelValue_DM");
            if (last.ok && last.number("level") == level && done(last.number("value")))
                return last.number("value");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    void send(const std::string& fields)
    {
        auto answer = master->ask("net-send device=" + std::to_string(c_deviceNumber)
            + " port=1 system=" + std::to_string(c_masterSystem) + " " + fields);
        EXPECT_TRUE(answer.ok) << fields << ": " << answer.error;
    }

    // Records of the multi-touch protocol with slots as the kernel writes
    // them: a contact going down, moving, and going up.
    void records(const std::vector<std::array<int32_t, 3>>& events)
    {
        std::vector<input_event> out;
        for (const auto& [type, code, value] : events) {
            input_event record {};
            record.type = static_cast<uint16_t>(type);
            record.code = static_cast<uint16_t>(code);
            record.value = value;
            out.push_back(record);
        }
        out.push_back(input_event { {}, EV_SYN, SYN_REPORT, 0 });
        const size_t bytes = out.size() * sizeof(input_event);
        ASSERT_EQ(::write(m_device, out.data(), bytes), static_cast<ssize_t>(bytes));
    }
    void down(Point p)
    {
        records({ { EV_ABS, ABS_MT_SLOT, 0 }, { EV_ABS, ABS_MT_TRACKING_ID, 1 }, { EV_ABS, ABS_MT_POSITION_X, p.x },
            { EV_ABS, ABS_MT_POSITION_Y, p.y }, { EV_ABS, ABS_MT_TOUCH_MAJOR, 10 } });
    }
    void moveTo(Point p)
    {
        records({ { EV_ABS, ABS_MT_SLOT, 0 }, { EV_ABS, ABS_MT_POSITION_X, p.x }, { EV_ABS, ABS_MT_POSITION_Y, p.y } });
    }
    void up() { records({ { EV_ABS, ABS_MT_SLOT, 0 }, { EV_ABS, ABS_MT_TRACKING_ID, -1 } }); }

    // The colour of a screen pixel in a picture of the frame buffer; -1
    // when fbshot cannot take one.
    long pixel(Point p)
    {
        int width = 0;
        int height = 0;
        const std::vector<GfRgb> screen = shoot(sysroot.path("/tmp/bargraph.png"), &width, &height);
        if (p.x >= width || p.y >= height)
            return -1;
        return static_cast<long>(screen[static_cast<size_t>(p.y) * width + p.x] & 0x00FFFFFFu);
    }
    // Pictures until the pixel shows the colour; false at the deadline. Blue's
    // lowest bit is the screen's mark, not part of the colour.
    bool waitPixel(Point p, GfRgb colour, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if ((pixel(p) | 1) == static_cast<long>(colour | 1))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

TEST_F(ZevBargraph, ADragSendsTheLevelAndTheMastersLevelMovesTheFill)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());

    // From the power-up page to "Levels" by touch.
    const long home = pixel(c_volumeProbe);
    ASSERT_NE(home, -1) << "no picture of the screen";
    ASSERT_NE(home | 1, static_cast<long>(c_volumeEmpty | 1)) << "the power-up page is not Home";
    down(c_levelsButton);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    up();
    ASSERT_TRUE(waitPixel(c_volumeProbe, c_volumeEmpty, testDeadlineMs(15000)))
        << "no Levels page: " << pixel(c_volumeProbe) << "\n"
        << output();

    // A drag along the volume bar to three quarters of its width.
    down(Point { c_volumeLeft + 40, c_volumeY });
    for (int x = c_volumeLeft + 80; x <= c_volumeLeft + c_volumeWidth * 3 / 4; x += 40) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        moveTo(Point { x, c_volumeY });
    }
    const long dragged = waitLevel(
        c_volumeLevel, [](long v) { return v >= 185; }, testDeadlineMs(10000));
    EXPECT_GE(dragged, 185) << output();
    EXPECT_LE(dragged, 200);
    up();
    EXPECT_TRUE(waitPixel(c_volumeProbe, c_volumeFull, testDeadlineMs(10000)))
        << "the fill does not follow the drag: " << pixel(c_volumeProbe);
    auto last = master->ask("master-last name=LevelValue_DM");
    EXPECT_EQ(last.number("port"), 1);
    EXPECT_EQ(last.number("device"), c_deviceNumber);

    // The master's level fills the shade bar and empties it again.
    EXPECT_TRUE(waitPixel(c_shadeProbe, c_shadeEmpty, testDeadlineMs(5000))) << pixel(c_shadeProbe);
    send("cmd=LevelValue_MD level=" + std::to_string(c_shadeLevel) + " value=255");
    EXPECT_TRUE(waitPixel(c_shadeProbe, c_shadeFull, testDeadlineMs(10000)))
        << "the master's level does not fill the bar: " << pixel(c_shadeProbe);
    send("cmd=LevelValue_MD level=" + std::to_string(c_shadeLevel) + " value=0");
    EXPECT_TRUE(waitPixel(c_shadeProbe, c_shadeEmpty, testDeadlineMs(10000))) << pixel(c_shadeProbe);

    // A level picks the multi-state bar's state.
    EXPECT_TRUE(waitPixel(c_fanProbe, c_fanOff, testDeadlineMs(5000))) << pixel(c_fanProbe);
    send("cmd=LevelValue_MD level=" + std::to_string(c_fanLevel) + " value=255");
    EXPECT_TRUE(waitPixel(c_fanProbe, c_fanHigh, testDeadlineMs(10000)))
        << "the fan's level does not pick its last state: " << pixel(c_fanProbe);

    // A finger in the joystick's middle sends both of its levels, X first.
    down(c_joystickCentre);
    const long y = waitLevel(
        c_joystickYLevel, [](long) { return true; }, testDeadlineMs(10000));
    up();
    EXPECT_GE(y, 117) << output();
    EXPECT_LE(y, 137);
    EXPECT_NE(output().find("JoystickController::sendLevel l=5"), std::string::npos);
    // The drag along the volume bar was no gesture: the link is ordered, so a
    // gesture's custom event 600 would have come before the joystick's levels.
    auto gesture = master->ask("master-last name=Custom_DM");
    EXPECT_FALSE(gesture.ok && gesture.number("event_type") == 600) << "a drag on a bar was taken as a gesture";

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
