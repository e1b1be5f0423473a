// The demo as a user sees it: zev started on the demo's root puts the
// project's power-up page on the emulated frame buffer, and tools/fbshot's
// picture of it is the committed one.
#include "ZevProcess.h"
#include "support/GoldenImage.h"
#include "support/ExamplesRoot.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Start-up and the first passes under the sanitizers on a busy machine.
constexpr std::chrono::seconds c_ScreenDeadline{30};
constexpr std::chrono::milliseconds c_ShotInterval{200};

class ZevDemoScreen : public SysRootTest {
protected:
    void SetUp() override
    {
        ZevProcess::prepareEnvironment(sysroot);
        ASSERT_EQ(installExamples(sysroot), "");
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }

    // The screen as fbshot saves it; empty when it cannot.
    std::vector<GfRgb> shoot(const std::string& file, int* width, int* height)
    {
        const std::string command = std::string(ZEV_BIN_DIR) + "/fbshot '" + file + "'";
        if (std::system(command.c_str()) != 0)
            return {};
        return golden::readPng(file, width, height);
    }

    static bool blank(const std::vector<GfRgb>& pixels)
    {
        for (GfRgb pixel : pixels)
            if ((pixel & 0x00FFFFFFu) != (pixels.front() & 0x00FFFFFFu))
                return false;
        return true;
    }
};

TEST_F(ZevDemoScreen, PowerUpPageIsOnTheScreen)
{
    ZevProcess zev(sysroot, {});
    ASSERT_TRUE(zev.started());
    const std::string file = sysroot.path("/tmp/demo_home.png");
    // The drawing thread paints after start-up: the picture counts once it
    // shows something and two shots in a row agree.
    std::vector<GfRgb> previous;
    std::vector<GfRgb> picture;
    int width = 0;
    int height = 0;
    const auto end = Clock::now() + c_ScreenDeadline;
    for (;;) {
        ASSERT_LT(Clock::now(), end) << "no steady picture\n" << output();
        ASSERT_EQ(zev.wait(std::chrono::milliseconds(1)), -1) << "ended early:\n" << output();
        std::this_thread::sleep_for(c_ShotInterval);
        picture = shoot(file, &width, &height);
        if (!picture.empty() && !blank(picture) && picture == previous)
            break;
        previous = picture;
    }
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(golden::fileMatches("integration/demo_home.png", file));

    zev.signal(SIGTERM);
    EXPECT_EQ(zev.wait(c_ScreenDeadline), 0) << output();
}

} // namespace
