// The demo's subpage viewer: zev runs on the demo's root with the master
// simulator on loopback; the master flips to the page "Rooms", whose viewer
// shows the five room subpages. A slow drag written into the touch device
// scrolls the row, which comes to rest on the next room and reports it as
// the current subpage; "^SHD" and "^SSH" from the master hide and show a
// room, which the viewer reports as its new order.
#include "ZevPanelTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::chrono::milliseconds c_shotInterval { 150 };
// The viewer's address, and a point on the second room between its name and
// its button.
constexpr int c_viewerAddress = 50;
constexpr int c_dragY = 255;
// The viewer's bottom edge, where its scroll bar shows.
constexpr ZevPanelTest::Area c_scrollBarStrip { 24, 392, 752, 8 };

class ZevSubpage : public ZevPanelTest {
protected:
    template <class Done> std::vector<GfRgb> steady(const std::string& file, int ms, Done done)
    {
        int width = 0;
        int height = 0;
        return ZevPanelTest::steady(
            c_shotInterval, ms, [&] { return shoot(file, &width, &height); }, done);
    }
    // The contact of slot 0 moves to (x, y).
    void moveTo(int x, int y)
    {
        std::vector<input_event> records;
        auto put = [&](uint16_t type, uint16_t code, int32_t value) {
            input_event record {};
            record.type = type;
            record.code = code;
            record.value = value;
            records.push_back(record);
        };
        put(EV_ABS, ABS_MT_SLOT, 0);
        put(EV_ABS, ABS_MT_POSITION_X, x);
        put(EV_ABS, ABS_MT_POSITION_Y, y);
        put(EV_SYN, SYN_REPORT, 0);
        const size_t bytes = records.size() * sizeof(input_event);
        ASSERT_EQ(::write(m_device, records.data(), bytes), static_cast<ssize_t>(bytes));
    }
    // Until the master's last custom event is the event of that id with
    // that text.
    bool waitCustom(int id, const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            auto last = master->ask("master-last name=Custom_DM");
            if (last.ok && last.number("event_type") == id && last["text"] == hexOf(text)
                && last.number("event_address") == c_viewerAddress)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

TEST_F(ZevSubpage, ADragScrollsTheRoomsAndTheMasterShowsAndHidesThem)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::string file = sysroot.path("/tmp/demo_rooms.png");
    const std::vector<GfRgb> home = steady(file, testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the power-up page\n" << output();

    command("PAGE-Rooms");
    // The scroll bar shows for a second as the viewer comes on screen and
    // fades out over the next: the picture is taken once it has gone.
    int width = 0;
    int height = 0;
    const std::vector<GfRgb> rest = ZevPanelTest::steady(
        c_shotInterval, testDeadlineMs(15000), [&] { return shoot(file, &width, &height); },
        [&](const auto& p) { return p != home && !drawn(p, width, height, c_scrollBarStrip); });
    ASSERT_FALSE(rest.empty()) << "the rooms page did not settle\n" << output();
    EXPECT_TRUE(golden::fileMatches("integration/demo_rooms.png", file));

    // Reports of the current subpage (11) and of the whole order (14).
    command("^SCE-" + std::to_string(c_viewerAddress) + ",11,0,0,14");
    // A slow drag of 300 pixels to the left: no throw, the row snaps to the
    // room nearest its place, the second one.
    touch(650, c_dragY, true);
    for (int x = 620; x >= 350; x -= 30) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        moveTo(x, c_dragY);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    touch(350, c_dragY, false);
    EXPECT_TRUE(waitCustom(11, "Kitchen", testDeadlineMs(10000))) << output();
    const std::vector<GfRgb> scrolled = steady(file, testDeadlineMs(10000), [&](const auto& p) { return p != rest; });
    EXPECT_FALSE(scrolled.empty()) << "the rooms did not scroll\n" << output();

    command("^SHD-" + std::to_string(c_viewerAddress) + ",Kitchen");
    EXPECT_TRUE(waitCustom(14, "Living|Bedroom|Study|Garden", testDeadlineMs(10000))) << output();
    command("^SSH-" + std::to_string(c_viewerAddress) + ",Kitchen");
    EXPECT_TRUE(waitCustom(14, "Kitchen|Living|Bedroom|Study|Garden", testDeadlineMs(10000))) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
