// Page flips with a transition effect: the master's "^AFP" runs the effect on
// the transition thread (Mesa's llvmpipe here), and the screen passes through
// pictures that are neither page before it settles on the new one.
#include "ZevPanelTest.h"

#include <csignal>

namespace {

class ZevTransition : public ZevPanelTest {
protected:
    std::vector<GfRgb> screen(const std::string& name)
    {
        int width = 0;
        int height = 0;
        std::vector<GfRgb> pixels = shoot(sysroot.path("/tmp/" + name + ".png"), &width, &height);
        for (GfRgb& p : pixels)
            p &= 0x00FFFFFFu;
        return pixels;
    }
    template <class Done> std::vector<GfRgb> steadyScreen(int ms, Done done)
    {
        return steady(
            std::chrono::milliseconds(200), ms, [&] { return screen("steady"); }, done);
    }
};

TEST_F(ZevTransition, AFlipWithAnEffectPassesThroughFramesOfBothPages)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> home = steadyScreen(testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady picture of the page\n" << output();

    // The plain flip gives the picture of the new page to compare with.
    command("PAGE-Lights");
    const std::vector<GfRgb> lights
        = steadyScreen(testDeadlineMs(30000), [&](const auto& picture) { return picture != home; });
    ASSERT_FALSE(lights.empty()) << "the page did not change\n" << output();
    command("PAGE-Home");
    ASSERT_FALSE(steadyScreen(testDeadlineMs(30000), [&](const auto& picture) { return picture == home; }).empty())
        << output();

    // Three seconds of sliding to the left.
    command("^AFP-Lights,slide,0,30");
    bool between = false;
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (!between && Clock::now() < end) {
        const std::vector<GfRgb> frame = screen("frame");
        between = !frame.empty() && frame != home && frame != lights;
    }
    EXPECT_TRUE(between) << "no frame between the pages\n" << output();
    EXPECT_NE(output().find("beginAnimation slide effect=4 direction=0 3000 ms"), std::string::npos) << output();
    // Once it is over the new page is on the screen as a plain flip leaves it.
    const std::vector<GfRgb> after
        = steadyScreen(testDeadlineMs(15000), [&](const auto& picture) { return picture == lights; });
    EXPECT_FALSE(after.empty()) << "the transition did not end on the new page\n" << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// A finger takes the corner of a page curl and holds it past the curl's
// time; letting go finishes the fold. The touches land in the gaps between
// the buttons of "Lights", the page that is current meanwhile.
TEST_F(ZevTransition, APageCurlFollowsTheFingerUntilItLetsGo)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> home = steadyScreen(testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << output();
    command("PAGE-Lights");
    const std::vector<GfRgb> lights
        = steadyScreen(testDeadlineMs(30000), [&](const auto& picture) { return picture != home; });
    ASSERT_FALSE(lights.empty()) << output();
    command("PAGE-Home");
    ASSERT_FALSE(steadyScreen(testDeadlineMs(30000), [&](const auto& picture) { return picture == home; }).empty())
        << output();

    // A curl of three seconds from the bottom-right corner.
    command("^AFP-Lights,pgcurl,0,30");
    const auto begun = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    bool curling = false;
    while (!curling && Clock::now() < begun) {
        const std::vector<GfRgb> frame = screen("frame");
        curling = !frame.empty() && frame != home;
    }
    ASSERT_TRUE(curling) << output();
    touch(528, 214, true);
    touch(528, 342, true);
    touch(272, 342, true);
    // Well past its time the fold still hangs where the finger holds it.
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    const std::vector<GfRgb> held = screen("held");
    EXPECT_FALSE(held.empty());
    EXPECT_NE(held, home);
    EXPECT_NE(held, lights) << "the curl ended while the finger held it\n" << output();
    touch(272, 342, false);
    const std::vector<GfRgb> after
        = steadyScreen(testDeadlineMs(15000), [&](const auto& picture) { return picture == lights; });
    EXPECT_FALSE(after.empty()) << "the fold did not complete after the release\n" << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// A direction the effects do not have: the flip happens at once.
TEST_F(ZevTransition, DirectionTenFlipsWithoutATransition)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(90000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<GfRgb> home = steadyScreen(testDeadlineMs(30000), [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << output();
    command("^AFP-Lights,fade,10,30");
    const std::vector<GfRgb> lights
        = steadyScreen(testDeadlineMs(30000), [&](const auto& picture) { return picture != home; });
    EXPECT_FALSE(lights.empty()) << output();
    EXPECT_NE(output().find("beginAnimation: Error - Invalid direction parameter!"), std::string::npos) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
