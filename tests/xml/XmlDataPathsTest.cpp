/*
 * Checks how the data, project and setup-page paths are put together from a root or data
 * directory, a project name and a screen size. Most tests build an XmlDataPaths of their own, so
 * directories and sizes set in one do not reach another. The setup-page tests depend on call
 * order, because asking for a setup-page path also decides which image directory is returned
 * later. The last test runs that change against several reading threads.
 */
#include "xml/XmlDataPaths.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The getter is held as a member function pointer, so one test body can run every row.
struct PathRow {
    const char* name;
    GfString (XmlDataPaths::*operation)() const;
    const char* path;
};

void PrintTo(const PathRow& row, std::ostream* out)
{
    *out << row.name;
}

class XmlDataPathOperations : public ::testing::TestWithParam<PathRow> { };

TEST_P(XmlDataPathOperations, UnderTheDataDirectory)
{
    // The root gains "/user/" to become the data directory, while the project name is given with
    // its closing slash and appears unchanged in the paths.
    XmlDataPaths paths;
    paths.setRootDirectory("/opt/qel");
    paths.setProjectDirectoryName("QELPanel/");
    EXPECT_EQ((paths.*GetParam().operation)(), GetParam().path);
}

// Paths are compared as text, so "/opt/qel/user/../local.leq" has to keep its "..", although it
// names /opt/qel/local.leq. The lambda turns the row names into test names, so they must be unique
// and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Operations, XmlDataPathOperations,
    ::testing::Values(PathRow { "LocalFile", &XmlDataPaths::getLocalFile, "/opt/qel/user/../local.leq" },
        PathRow { "PhalFile", &XmlDataPaths::getPhalFile, "/opt/qel/user/../phal.leq" },
        PathRow { "PasscodeFile", &XmlDataPaths::getPasscodeFile, "/opt/qel/user/../passcode.leq" },
        PathRow { "ProfileFile", &XmlDataPaths::getProfileFile, "/opt/qel/user/../profile.leq" },
        PathRow { "DrawFile", &XmlDataPaths::getDrawFile, "/opt/qel/user/__system/graphics/draw.leq" },
        PathRow { "SystemFontFile", &XmlDataPaths::getSystemFontFile, "/opt/qel/user/__system/graphics/fnt.leq" },
        PathRow { "ProjectFontFile", &XmlDataPaths::getProjectFontFile, "/opt/qel/user/QELPanel/fnt.leq" },
        PathRow { "SystemFontPath", &XmlDataPaths::getSystemFontPath, "/opt/qel/user/__system/graphics/fonts/" },
        PathRow { "SystemImagePath", &XmlDataPaths::getSystemImagePath, "/opt/qel/user/__system/graphics/images/" },
        PathRow { "SystemSoundPath", &XmlDataPaths::getSystemSoundPath, "/opt/qel/user/__system/graphics/sounds/" },
        PathRow { "SystemBorderPath", &XmlDataPaths::getSystemBorderPath, "/opt/qel/user/__system/graphics/borders/" },
        PathRow { "SystemSliderPath", &XmlDataPaths::getSystemSliderPath, "/opt/qel/user/__system/graphics/sliders/" },
        PathRow { "SystemCursorPath", &XmlDataPaths::getSystemCursorPath, "/opt/qel/user/__system/graphics/cursors/" },
        PathRow { "ProjectImagePath", &XmlDataPaths::getProjectImagePath, "/opt/qel/user/QELPanel/images/" },
        PathRow { "ProjectFontPath", &XmlDataPaths::getProjectFontPath, "/opt/qel/user/QELPanel/fonts/" },
        PathRow { "ProjectSoundPath", &XmlDataPaths::getProjectSoundPath, "/opt/qel/user/QELPanel/sounds/" },
        PathRow { "ProjectPath", &XmlDataPaths::getProjectPath, "/opt/qel/user/QELPanel/" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlDataPaths, SetupPageDirectory)
{
    XmlDataPaths paths;
    // Given without a closing slash, which the setter adds: "/d" is read back as "/d/".
    paths.setDataDirectory("/d");
    EXPECT_EQ(paths.getDataDirectory(), "/d/");
    // No setup-page load yet: the directory of the screen as the settings
    // gave it (none read: 0 x 0).
    EXPECT_EQ(paths.getImagePath(), "/d/__system/pages/res0x0/images/");
    // More than a getter: it remembers the size asked for, and getImagePath follows the latest
    // one, here 800x480 and then 640x480.
    EXPECT_EQ(paths.getSetupPagePath(800, 480), "/d/__system/pages/res800x480/");
    EXPECT_EQ(paths.getImagePath(), "/d/__system/pages/res800x480/images/");
    EXPECT_EQ(paths.getSetupPagePath(640, 480), "/d/__system/pages/res640x480/");
    EXPECT_EQ(paths.getImagePath(), "/d/__system/pages/res640x480/images/");
}

// The file loader passes on the screen size of the local settings: before
// any setup-page load, the setup pages' bitmaps follow it.
TEST(XmlDataPaths, ImagePathFollowsTheScreenSizeUntilASetupLoad)
{
    XmlDataPaths paths;
    paths.setDataDirectory("/d");
    paths.setScreenSize(1024, 600);
    EXPECT_EQ(paths.getImagePath(), "/d/__system/pages/res1024x600/images/");
    // Called only for its effect, so the result is dropped. From here the remembered 800x480
    // decides, and the 640x480 set next no longer moves the image path.
    paths.getSetupPagePath(800, 480);
    paths.setScreenSize(640, 480);
    EXPECT_EQ(paths.getImagePath(), "/d/__system/pages/res800x480/images/");
}

TEST(XmlDataPaths, SupportFileNames)
{
    XmlDataPaths paths;
    EXPECT_TRUE(paths.setAttribute(XmlDataPaths::ColorFile, "setup.pal", nullptr));
    EXPECT_TRUE(paths.setAttribute(XmlDataPaths::IconFile, "icons.leq", nullptr));
    EXPECT_TRUE(paths.setAttribute(XmlDataPaths::FontFile, "other.leq", nullptr));
    EXPECT_EQ(paths.getPaletteFileName(), "setup.pal");
    EXPECT_EQ(paths.getIconFileName(), "icons.leq");
    // A project without colorFile keeps the setup project's name.
    paths.setAttribute(XmlDataPaths::IconFile, "user.leq", nullptr);
    // Setting the icon name again replaces that name alone; the palette name stays until
    // clearSupportFileNames empties both.
    EXPECT_EQ(paths.getPaletteFileName(), "setup.pal");
    // fontFile never moves the project font file.
    EXPECT_EQ(paths.getProjectFontFile(), paths.getProjectPath() + "fnt.leq");
    paths.clearSupportFileNames();
    EXPECT_EQ(paths.getPaletteFileName(), "");
    EXPECT_EQ(paths.getIconFileName(), "");
}

class XmlDataPathsDefaults : public SysRootTest { };

// The fixture supplies a temporary system root, and the default directories must lie under it
// although no directory has been set.
TEST_F(XmlDataPathsDefaults, UnderTheSystemRootBeforeInitialisation)
{
    XmlDataPaths paths;
    EXPECT_EQ(paths.getDataDirectory(), sysroot.path("/opt/qel/user/"));
    EXPECT_EQ(paths.getProjectPath(), sysroot.path("/opt/qel/user/QELPanel/"));
    EXPECT_EQ(XmlDataPaths::getInstance(), XmlDataPaths::getInstance());
}

// The setup-page directory changes while other threads ask for paths: each
// answer is a whole path, never a text being rewritten.
TEST(XmlDataPaths, PathsAreWholeWhileTheSetupDirectoryChanges)
{
    XmlDataPaths paths;
    paths.setDataDirectory("/d/");
    // Must come before the threads start: without it a reader could get the directory of the
    // initial 0x0 screen, which matches neither text and would count as torn.
    paths.getSetupPagePath(800, 480);
    const GfString first = "/d/__system/pages/res800x480/images/";
    const GfString second = "/d/__system/pages/res1024x600/images/";
    std::atomic<bool> stop { false };
    // Atomic because three readers add to it. They only count, and the main thread does the
    // checking.
    std::atomic<int> torn { 0 };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                GfString path = paths.getImagePath();
                // The comparison adds 1 for a path that is neither of the two whole texts,
                // otherwise 0.
                torn += path != first && path != second;
            }
        });
    }
    // Even rounds ask for 1024x600 and odd ones for 800x480, so every call changes the directory,
    // the first one included.
    for (int i = 0; i < 2000; ++i)
        paths.getSetupPagePath(i % 2 ? 800 : 1024, i % 2 ? 480 : 600);
    // Has to precede the joins, since the readers loop until they see it. After the joins the
    // count is final.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
