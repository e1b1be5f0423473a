/*
 * Checks how the loader builds its paths from a root or data directory and a project directory
 * name. The table test calls one getter per row through a pointer to member, on a loader whose
 * directories are set first. The setup-page directory is state that outlives a call: asking for
 * the setup page path of one size also changes what the image path returns afterwards. Support
 * file names are separate state and stay until they are cleared. The last test reads the image
 * path from several threads while the main thread keeps switching the size.
 */
#include "xml/XmlFileLoader.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pairs a getter, held as a pointer to a const member function, with the text it must return. The
// name becomes the test's name suffix.
struct PathRow {
    const char* name;
    GfString (XmlFileLoader::*operation)() const;
    const char* path;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const PathRow& row, std::ostream* out)
{
    *out << row.name;
}

class XmlLoaderPaths : public ::testing::TestWithParam<PathRow> { };

TEST_P(XmlLoaderPaths, UnderTheDataDirectory)
{
    XmlFileLoader loader;
    // The root gets "/user/" appended, and the project name brings its own trailing slash:
    // "/opt/qel" and "QELPanel/" give "/opt/qel/user/QELPanel/".
    loader.setRootDirectory("/opt/qel");
    loader.setProjectDirectoryName("QELPanel/");
    EXPECT_EQ((loader.*GetParam().operation)(), GetParam().path);
}

// Paths are compared as text, so "user/../" has to stay as it is and is not folded to the parent
// directory.
INSTANTIATE_TEST_SUITE_P(Operations, XmlLoaderPaths,
    ::testing::Values(PathRow { "LocalFile", &XmlFileLoader::getLocalFile, "/opt/qel/user/../local.leq" },
        PathRow { "PhalFile", &XmlFileLoader::getPhalFile, "/opt/qel/user/../phal.leq" },
        PathRow { "PasscodeFile", &XmlFileLoader::getPasscodeFile, "/opt/qel/user/../passcode.leq" },
        PathRow { "ProfileFile", &XmlFileLoader::getProfileFile, "/opt/qel/user/../profile.leq" },
        PathRow { "DrawFile", &XmlFileLoader::getDrawFile, "/opt/qel/user/__system/graphics/draw.leq" },
        PathRow { "SystemFontFile", &XmlFileLoader::getSystemFontFile, "/opt/qel/user/__system/graphics/fnt.leq" },
        PathRow { "ProjectFontFile", &XmlFileLoader::getProjectFontFile, "/opt/qel/user/QELPanel/fnt.leq" },
        PathRow { "SystemFontPath", &XmlFileLoader::getSystemFontPath, "/opt/qel/user/__system/graphics/fonts/" },
        PathRow { "SystemImagePath", &XmlFileLoader::getSystemImagePath, "/opt/qel/user/__system/graphics/images/" },
        PathRow { "SystemSoundPath", &XmlFileLoader::getSystemSoundPath, "/opt/qel/user/__system/graphics/sounds/" },
        PathRow { "SystemBorderPath", &XmlFileLoader::getSystemBorderPath, "/opt/qel/user/__system/graphics/borders/" },
        PathRow { "SystemSliderPath", &XmlFileLoader::getSystemSliderPath, "/opt/qel/user/__system/graphics/sliders/" },
        PathRow { "SystemCursorPath", &XmlFileLoader::getSystemCursorPath, "/opt/qel/user/__system/graphics/cursors/" },
        PathRow { "ProjectImagePath", &XmlFileLoader::getProjectImagePath, "/opt/qel/user/QELPanel/images/" },
        PathRow { "ProjectFontPath", &XmlFileLoader::getProjectFontPath, "/opt/qel/user/QELPanel/fonts/" },
        PathRow { "ProjectSoundPath", &XmlFileLoader::getProjectSoundPath, "/opt/qel/user/QELPanel/sounds/" },
        PathRow { "ProjectPath", &XmlFileLoader::getProjectPath, "/opt/qel/user/QELPanel/" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlLoader, SetupPageDirectory)
{
    XmlFileLoader loader;
    // The missing slash at the end is added, since file and directory names are appended to this
    // text directly.
    loader.setDataDirectory("/d");
    EXPECT_EQ(loader.getDataDirectory(), "/d/");
    // No setup-page load yet: the directory of the screen as the settings
    // gave it (none read: 0 x 0).
    EXPECT_EQ(loader.getImagePath(), "/d/__system/pages/res0x0/images/");
    // This call also records the size: the image path below moves from res0x0 to res800x480
    // without any other setter.
    EXPECT_EQ(loader.getSetupPagePath(800, 480), "/d/__system/pages/res800x480/");
    EXPECT_EQ(loader.getImagePath(), "/d/__system/pages/res800x480/images/");
    EXPECT_EQ(loader.getSetupPagePath(640, 480), "/d/__system/pages/res640x480/");
    EXPECT_EQ(loader.getImagePath(), "/d/__system/pages/res640x480/images/");
}

TEST(XmlLoader, SupportFileNames)
{
    XmlFileLoader loader;
    EXPECT_TRUE(loader.setAttribute(XmlFileLoader::ColorFile, "setup.pal", nullptr));
    EXPECT_TRUE(loader.setAttribute(XmlFileLoader::IconFile, "icons.leq", nullptr));
    EXPECT_TRUE(loader.setAttribute(XmlFileLoader::FontFile, "other.leq", nullptr));
    EXPECT_EQ(loader.getPaletteFileName(), "setup.pal");
    EXPECT_EQ(loader.getIconFileName(), "icons.leq");
    // A project without colorFile keeps the setup project's name.
    loader.setAttribute(XmlFileLoader::IconFile, "user.leq", nullptr);
    EXPECT_EQ(loader.getPaletteFileName(), "setup.pal");
    // fontFile never moves the project font file.
    EXPECT_EQ(loader.getProjectFontFile(), loader.getProjectPath() + "fnt.leq");
    // Leaving a name out of a project does not reset it, as shown above, so only an explicit clear
    // empties both names.
    loader.clearSupportFileNames();
    EXPECT_EQ(loader.getPaletteFileName(), "");
    EXPECT_EQ(loader.getIconFileName(), "");
}

class XmlLoaderDefaults : public SysRootTest { };

TEST_F(XmlLoaderDefaults, UnderTheSystemRootBeforeInitialisation)
{
    // No setter is called here, so the answers are the defaults, placed below the temporary root
    // of the fixture.
    XmlFileLoader loader;
    EXPECT_EQ(loader.getDataDirectory(), sysroot.path("/opt/qel/user/"));
    EXPECT_EQ(loader.getProjectPath(), sysroot.path("/opt/qel/user/QELPanel/"));
    EXPECT_EQ(XmlFileLoader::getInstance(), XmlFileLoader::getInstance());
}

// The setup-page directory changes while other threads ask for paths: each
// answer is a whole path, never a text being rewritten.
TEST(XmlLoader, PathsAreWholeWhileTheSetupDirectoryChanges)
{
    XmlFileLoader loader;
    loader.setDataDirectory("/d/");
    // Has to come before the readers start: they would otherwise see res0x0, which matches neither
    // text and counts as torn.
    loader.getSetupPagePath(800, 480);
    const GfString first = "/d/__system/pages/res800x480/images/";
    const GfString second = "/d/__system/pages/res1024x600/images/";
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                GfString path = loader.getImagePath();
                // The comparison adds 0 or 1, so the atomic counts the bad answers of all three
                // readers, and the main thread checks the sum once.
                torn += path != first && path != second;
            }
        });
    }
    // Odd rounds set 800x480 and even ones 1024x600. The two paths differ in length as well as in
    // digits, so a mixture of them equals neither.
    for (int i = 0; i < 2000; ++i)
        loader.getSetupPagePath(i % 2 ? 800 : 1024, i % 2 ? 480 : 600);
    // The readers use locals of this test by reference, so they must be stopped and joined before
    // those go out of scope and before the count is read.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
