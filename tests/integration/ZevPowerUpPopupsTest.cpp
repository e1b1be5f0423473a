// A project of thousands of power-up popups (tools/big-project): zev shows
// them all before it draws them, so its start does not paint the screen once
// per popup, and SIGTERM during that start ends it at the next popup.
#include "ZevLinkSupport.h"
#include "ZevProcess.h"
#include "support/ExamplesRoot.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

class ZevPowerUpPopups : public SysRootTest {
protected:
    void SetUp() override
    {
        ZevProcess::prepareEnvironment(sysroot);
        ASSERT_EQ(installExamples(sysroot), "");
    }

    // One page and count popups, each a power-up popup of that page.
    void writeProject(int count)
    {
        const std::string line = std::string(BIG_PROJECT) + " '" + sysroot.path("/") + "' 1 --popups "
            + std::to_string(count) + " > '" + sysroot.path("/tmp/big-project.log") + "' 2>&1";
        ASSERT_EQ(std::system(line.c_str()), 0) << sysroot.read("/tmp/big-project.log");
    }

    void start()
    {
        zev = std::make_unique<ZevProcess>(sysroot, std::vector<std::string> { "all" });
        ASSERT_TRUE(zev->started());
        deadline.watch(zev->pid());
    }

    std::string output() const { return sysroot.read(ZevProcess::c_outputFile); }

    // The output once it holds text; empty when zev ended or the time ran out.
    std::string waitFor(const std::string& text, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            std::string log = output();
            if (log.find(text) != std::string::npos)
                return log;
            if (Clock::now() > end || zev->wait(std::chrono::milliseconds(0)) != -1)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void expectCleanEnd()
    {
        EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(30000))), 0) << output();
        EXPECT_EQ(output().find("AddressSanitizer"), std::string::npos) << output();
    }

    // Far above a start that scales, far below one that draws the popups
    // once per popup.
    ZevLinkDeadline deadline { std::chrono::milliseconds(testDeadlineMs(180000)) };
    std::unique_ptr<ZevProcess> zev;
};

// While the popups are shown, the drawing thread paints at most the
// rectangle it had begun (one of its own and one of the platform's monitor);
// a pass per popup painted hundreds meanwhile.
TEST_F(ZevPowerUpPopups, TwoThousandPowerUpPopupsAreDrawnOnceAtTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(writeProject(2000));
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string shown = "Panel::showPowerUpPopups 2000 of 2000 power-up popups shown, ";
    const std::string log = waitFor(shown, testDeadlineMs(120000));
    ASSERT_FALSE(log.empty()) << output();
    const unsigned long painted = std::strtoul(log.c_str() + log.find(shown) + shown.size(), nullptr, 10);
    EXPECT_LE(painted, 2u) << log.substr(log.find(shown), 200);
    zev->signal(SIGTERM);
    expectCleanEnd();
}

// SIGTERM once the first popup is shown: no popup is shown after the event
// loop has ended, bar the one being shown then.
TEST_F(ZevPowerUpPopups, SigtermWhileThePowerUpPopupsAreShownEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(writeProject(5000));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_FALSE(waitFor("Popup::attachPopup Pop 00001 @", testDeadlineMs(120000)).empty()) << output();
    zev->signal(SIGTERM);
    expectCleanEnd();
    const std::string log = output();
    const std::size_t bye = log.find("App::mainEventLoop Exiting main event loop");
    ASSERT_NE(bye, std::string::npos) << log;
    int after = 0;
    for (std::size_t at = log.find("Popup::attachPopup ", bye); at != std::string::npos;
         at = log.find("Popup::attachPopup ", at + 1))
        ++after;
    EXPECT_LE(after, 1) << log.substr(bye, 2000);
}

} // namespace
