// The demo as a user sees it: zev started on the demo's root puts the
// project's power-up page on the emulated frame buffer, and tools/fbshot's
// picture of it is the committed one.
#include "ZevProcess.h"
#include "ZevScreenRest.h"
#include "support/ExamplesRoot.h"
#include "support/GoldenImage.h"
#include "support/GzipRepeat.h"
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
constexpr std::chrono::seconds c_ScreenDeadline { 30 };
constexpr std::chrono::milliseconds c_ShotInterval { 200 };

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
    // The drawing thread paints after start-up: the picture counts once it
    // shows something and is taken while the screen is at rest.
    void steadyPicture(ZevProcess& zev, const std::string& file, std::vector<GfRgb>& picture, int* width, int* height)
    {
        const ZevScreenRest rest(sysroot);
        const auto end = Clock::now() + c_ScreenDeadline;
        for (;;) {
            ASSERT_LT(Clock::now(), end) << "no steady picture\n" << output();
            ASSERT_EQ(zev.wait(std::chrono::milliseconds(1)), -1) << "ended early:\n" << output();
            picture = rest.atRest([&] { return shoot(file, width, height); });
            if (!picture.empty() && !blank(picture))
                return;
            std::this_thread::sleep_for(c_ShotInterval);
        }
    }

    // zev started on the root shows the committed picture of the power-up
    // page, and ends as it should.
    void showsThePowerUpPage()
    {
        ZevProcess zev(sysroot, {});
        ASSERT_TRUE(zev.started());
        const std::string file = sysroot.path("/tmp/demo_home.png");
        std::vector<GfRgb> picture;
        int width = 0;
        int height = 0;
        ASSERT_NO_FATAL_FAILURE(steadyPicture(zev, file, picture, &width, &height));
        EXPECT_EQ(width, 800);
        EXPECT_EQ(height, 480);
        EXPECT_TRUE(golden::fileMatches("integration/demo_home.png", file));

        zev.signal(SIGTERM);
        EXPECT_EQ(zev.wait(c_ScreenDeadline), 0) << output();
    }
};

TEST_F(ZevDemoScreen, PowerUpPageIsOnTheScreen)
{
    showsThePowerUpPage();
}

// A page file of 1 MiB that inflates to 1 GiB of elements (one of 15 MiB
// would give 10 GiB): the program refuses it by name, goes on with the rest
// of the project and shows its power-up page as ever.
TEST_F(ZevDemoScreen, AGzipBombPageIsRefusedAndThePowerUpPageShows)
{
    const std::string bomb
        = gzrepeat::gzipRepeated("<?xml version=\"1.0\"?>\n<root><page type=\"page\"><name>Lights</name>",
            gzrepeat::repeated("<x></x>", (1 << 20) / 7), 1024, "</page></root>\n");
    ASSERT_FALSE(bomb.empty());
    sysroot.write("/opt/qel/user/QELPanel/lights.xml", bomb);
    showsThePowerUpPage();
    EXPECT_NE(output().find("QELPanel/lights.xml is refused: it is larger than 16777216 bytes"), std::string::npos)
        << output();
}

struct BoardRow {
    const char* name;
    const char* size;
    int width;
    int height;
};

class ZevBoardScreen : public ZevDemoScreen, public ::testing::WithParamInterface<BoardRow> {
protected:
    void SetUp() override
    {
        ::setenv("P7_FB_SIZE", GetParam().size, 1);
        ZevProcess::prepareEnvironment(sysroot);
        ASSERT_EQ(installExamples(sysroot, GetParam().size), "");
    }
    void TearDown() override { ::unsetenv("P7_FB_SIZE"); }
};

// Each board's screen shows the demo project laid out for it, as the
// committed picture of that size has it. Boards mount their glass turned
// (the 1024x600 and 480x272 ones by 180 degrees): fbshot turns the device's
// picture back, so the project's logo is in the top-left corner.
TEST_P(ZevBoardScreen, FbshotShowsThePageRightSideUp)
{
    ZevProcess zev(sysroot, {});
    ASSERT_TRUE(zev.started());
    const std::string file = sysroot.path("/tmp/board.png");
    std::vector<GfRgb> picture;
    int width = 0;
    int height = 0;
    ASSERT_NO_FATAL_FAILURE(steadyPicture(zev, file, picture, &width, &height));
    ASSERT_EQ(width, GetParam().width);
    ASSERT_EQ(height, GetParam().height);
    // The logo's first bar, #2878DC, at (30..61, 30..57) of 800x480.
    const int x = 44 * width / 800;
    const int y = 44 * height / 480;
    const GfRgb logo = picture[static_cast<std::size_t>(y) * width + x] & 0x00FFFFFFu;
    EXPECT_LT((logo >> 16) & 0xFF, 0x60u) << std::hex << logo;
    EXPECT_GT(logo & 0xFF, 0xC0u) << std::hex << logo;
    // Its mirror corner is no logo.
    const GfRgb opposite = picture[static_cast<std::size_t>(height - 1 - y) * width + (width - 1 - x)] & 0x00FFFFFFu;
    EXPECT_FALSE(((opposite >> 16) & 0xFF) < 0x60 && (opposite & 0xFF) > 0xC0) << std::hex << opposite;
    // The logo is scaled by the blitter or, while its surface is still being
    // converted, in software: the two round within a few steps of each other.
    EXPECT_TRUE(golden::fileMatches(std::string("integration/demo_home_") + GetParam().size + ".png", file, 8));

    zev.signal(SIGTERM);
    EXPECT_EQ(zev.wait(c_ScreenDeadline), 0) << output();
}

INSTANTIATE_TEST_SUITE_P(Boards, ZevBoardScreen,
    ::testing::Values(BoardRow { "Wide1024x600", "1024x600", 1024, 600 },
        BoardRow { "Large1280x800", "1280x800", 1280, 800 }, BoardRow { "Small480x272", "480x272", 480, 272 }),
    [](const ::testing::TestParamInfo<BoardRow>& row) { return std::string(row.param.name); });

// Damaged project files at the default log level: each is named once, and
// the panel shows what it can load: the setup page when the power-up page
// broke off before its first button, the page without the picture that does
// not decode.
TEST_F(ZevDemoScreen, DamagedPowerUpPageOrPictureIsNamedOnceAndSomethingShows)
{
    const std::string project = "/opt/qel/user/QELPanel/";
    const std::string home = sysroot.read(project + "home.xml");
    const std::string background = sysroot.read(project + "images/background.png");
    struct Case {
        std::string file;
        std::string damaged;
        std::string line;
    };
    const std::vector<Case> cases { { project + "home.xml", home.substr(0, home.find("<button")),
                                        "QELPanel/home.xml is damaged" },
        { project + "images/background.png", background.substr(0, background.size() / 2),
            "GfImage Error Png Data: " + sysroot.path(project + "images/background.png") } };
    for (const Case& c : cases) {
        sysroot.write(project + "home.xml", home);
        sysroot.write(project + "images/background.png", background);
        sysroot.write(c.file, c.damaged);
        ZevProcess zev(sysroot, {});
        ASSERT_TRUE(zev.started());
        const std::string file = sysroot.path("/tmp/damaged.png");
        std::vector<GfRgb> picture;
        int width = 0;
        int height = 0;
        ASSERT_NO_FATAL_FAILURE(steadyPicture(zev, file, picture, &width, &height));
        zev.signal(SIGTERM);
        EXPECT_EQ(zev.wait(c_ScreenDeadline), 0) << output();
        const std::string all = output();
        int lines = 0;
        for (std::size_t at = all.find(c.line); at != std::string::npos; at = all.find(c.line, at + 1))
            ++lines;
        EXPECT_EQ(lines, 1) << c.line << "\n" << all;
    }
}

} // namespace
