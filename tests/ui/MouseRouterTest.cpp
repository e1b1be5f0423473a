// The mouse modes of the remote desktop, chosen and shown on port-0 channels.
#include "ui/panel/MouseRouter.h"
#include "PageTestSupport.h"
#include "event/ChannelDispatcher.h"
#include "event/Router.h"
#include "ui/panel/Panel.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The feedback the router publishes, as the last state of each channel.
class FeedbackRecorder : public Router {
public:
    // Keeps port 0 only. The map holds just the last state of a channel, so outputs counts the
    // calls as well; a repeated feedback with the same values shows up nowhere else.
    void channelOutput(uint16_t port, uint16_t channel, int state, VORPNotification*) override
    {
        if (port == 0) {
            shown[channel] = state;
            ++outputs;
        }
    }
    std::map<uint16_t, int> shown;
    int outputs = 0;
};

struct Push {
    uint16_t port;
    uint16_t channel;
    int state;
};

struct MouseRow {
    const char* name;
    std::vector<Push> pushes;
    uint32_t mode;
    uint8_t doubleClick;
};

class MouseRouterFeedback : public ::testing::Test {
protected:
    // The recorder is registered before a test builds its router, so it also catches the feedback
    // sent on construction. "StartsOnButtonOne" depends on that: it pushes nothing and still
    // expects all five channels.
    void SetUp() override { channels.registerRouter(&recorder, 0); }
    void TearDown() override { channels.unregisterRouter(&recorder, 0); }

    std::map<uint16_t, int> expectedFeedback(uint32_t mode, uint8_t doubleClick) const
    {
        // Comparing whole maps also fails on an extra or missing channel. Channel 303 stands for
        // mode 4, not 3, so the mode can't be worked out as channel minus 300.
        return { { 300, mode == 0 }, { 301, mode == 1 }, { 302, mode == 2 }, { 303, mode == 4 }, { 306, doubleClick } };
    }

    ChannelDispatcher channels;
    FeedbackRecorder recorder;
};

class MouseRouterModes : public MouseRouterFeedback, public ::testing::WithParamInterface<MouseRow> { };

TEST_P(MouseRouterModes, ChannelsSwitchTheModeAndShowIt)
{
    const MouseRow& row = GetParam();
    MouseRouter router(channels);
    for (const Push& push : row.pushes)
        channels.sendChannel(push.port, push.channel, push.state, nullptr);
    EXPECT_EQ(router.mode(), row.mode);
    EXPECT_EQ(router.doubleClick(), row.doubleClick);
    EXPECT_EQ(recorder.shown, expectedFeedback(row.mode, row.doubleClick));
}

// Channels 300 to 303 select on press and on release alike, while 306 toggles on a press only:
// press, release, press gives 1, 1, 0.
INSTANTIATE_TEST_SUITE_P(Ui, MouseRouterModes,
    ::testing::Values(MouseRow { "StartsOnButtonOne", {}, 1, 0 },
        MouseRow { "NoButtonMovesOnly", { { 0, 300, 1 } }, 0, 0 },
        MouseRow { "ButtonTwo", { { 0, 302, 1 }, { 0, 302, 0 } }, 2, 0 },
        MouseRow { "ReleaseAloneSelectsToo", { { 0, 303, 0 } }, 4, 0 },
        MouseRow { "OtherPortIgnored", { { 1, 303, 1 } }, 1, 0 },
        MouseRow { "OutsideTheRangeIgnored", { { 0, 299, 1 }, { 0, 310, 1 } }, 1, 0 },
        MouseRow { "PressArmsDoubleClick", { { 0, 306, 1 }, { 0, 306, 0 } }, 1, 1 },
        MouseRow { "SecondPressDisarms", { { 0, 306, 1 }, { 0, 306, 0 }, { 0, 306, 1 } }, 1, 0 },
        MouseRow { "ChannelWithoutModeKeepsIt", { { 0, 302, 1 }, { 0, 304, 1 }, { 0, 307, 1 } }, 2, 0 }),
    [](const auto& info) { return info.param.name; });

TEST_F(MouseRouterFeedback, UnusedChannelRepublishesFeedback)
{
    MouseRouter router(channels);
    int before = recorder.outputs;
    channels.sendChannel(0, 305, 1, nullptr);
    // One round of feedback is five outputs: 300, 301, 302, 303 and 306. The same channel on port
    // 1 adds none.
    EXPECT_EQ(recorder.outputs, before + 5);
    channels.sendChannel(1, 305, 1, nullptr);
    EXPECT_EQ(recorder.outputs, before + 5);
}

TEST_F(MouseRouterFeedback, LatchIsReadOnceAndShownOff)
{
    MouseRouter router(channels);
    channels.sendChannel(0, 306, 1, nullptr);
    ASSERT_EQ(recorder.shown[306], 1);
    // Reading the latch also clears it and publishes the 0, so a caller must keep the value: a
    // second read gives 0.
    EXPECT_EQ(router.consumeLatch(), 1);
    EXPECT_EQ(recorder.shown[306], 0);
    EXPECT_EQ(router.consumeLatch(), 0);
}

TEST_F(MouseRouterFeedback, LeavesThePortWhenGone)
{
    {
        MouseRouter router(channels);
    }
    // Cleared after the router is destroyed, so that any entry found below could only come from a
    // router still listening.
    recorder.shown.clear();
    channels.sendChannel(0, 300, 1, nullptr);
    EXPECT_TRUE(recorder.shown.empty());
}

} // namespace

namespace {

class PanelMouseRouter : public pagetest::PageTest { };

TEST_F(PanelMouseRouter, InitMakesTheRouterOfTheProgramsPortZero)
{
    // The router exists only after init(), and it listens on the program-wide dispatcher instead
    // of one owned by the test.
    Panel panel(timers);
    EXPECT_EQ(panel.keyboard().mouseRouter(), nullptr);
    panel.init();
    ASSERT_NE(panel.keyboard().mouseRouter(), nullptr);
    ChannelDispatcher::getInstance()->sendChannel(0, 303, 1, nullptr);
    EXPECT_EQ(panel.keyboard().mouseRouter()->mode(), 4u);
}

} // namespace
