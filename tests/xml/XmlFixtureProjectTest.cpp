// A whole project read as the loader reads it: the project file, then every
// page file of its page list with the setup pages' scale and offset. The
// fixture holds a button of every type, page states, encrypted texts, and a
// page, a popup and a subpage.
#include "PanelRecording.h"
#include "XmlTestParser.h"

#include "loader/XmlPanelParser.h"
#include "loader/XmlProjectParser.h"
#include "resources/PageFileList.h"
#include "resources/ProjectInfo.h"
#include "resources/VersionInfo.h"
#include "support/TempSysRoot.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using xmltest::RecordingFactory;
using xmltest::RecordingPanel;

namespace {

// Ends in a slash because file names are appended to it directly.
const std::string c_Fixture = std::string(ZEV_TEST_DATA) + "/project/";

// What one load leaves behind, copied out of the recorders and the shared page list so that two
// loads can be compared. An entry of pages reads "name:file".
struct LoadedProject {
    bool failed = false;
    std::vector<std::string> panelCalls;
    std::vector<std::string> pages;
    std::vector<std::string> modelCalls;
    RecordingFactory factory;
};

// 1.25 in both directions, moved by (16, 8), as scaled setup pages are.
void loadProject(const std::string& directory, LoadedProject& out)
{
    *ProjectInfo::getInstance() = ProjectInfo();
    *VersionInfo::getInstance() = VersionInfo();
    // These objects are shared by the whole process and keep what an earlier load put in them.
    // Without the reset a second load could pass on values left by the first.
    XmlDataPaths::getInstance()->clearSupportFileNames();
    PageFileList* list = PageFileList::getInstance();
    list->clear();

    RecordingPanel panel;
    XmlProjectParser project(320, 320, &panel);
    // The project file has to be read first, because it fills the page list that the loop below
    // walks.
    out.failed = parseFileAt(project, directory + "prj.leq");
    out.panelCalls = panel.calls;

    // One parser reads all the page files in turn, with the scale 320 (1.25) on both axes and the
    // offset 16, 8.
    XmlPanelParser pages(320, 320, 16, 8, &out.factory);
    for (std::size_t i = 0; i < list->count(); ++i) {
        out.pages.push_back(std::string(list->getPageName(i)) + ":" + std::string(list->getPageFile(i)));
        // Or-ing keeps an earlier failure, so a good last page cannot hide a bad one before it.
        out.failed |= parseFileAt(pages, directory + std::string(list->getPageFile(i)));
    }
    out.modelCalls = out.factory.calls;
}

// Writes a gzip copy of a file. The asserts leave only this function, so a caller goes on after a
// failure here, though the test is already marked as failed.
void gzipFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    gzFile out = gzopen(to.c_str(), "wb9");
    ASSERT_NE(out, nullptr);
    // gzwrite returns the number of uncompressed bytes it took, so a short write shows up as a
    // different size.
    ASSERT_EQ(gzwrite(out, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    ASSERT_EQ(gzclose(out), Z_OK);
}

class XmlFixtureProject : public SysRootTest {
protected:
    // The page list and the support file names outlive the test, so they are emptied for whichever
    // test runs next in this process.
    void TearDown() override
    {
        PageFileList::getInstance()->clear();
        XmlDataPaths::getInstance()->clearSupportFileNames();
    }
};

TEST_F(XmlFixtureProject, ProjectFileReachesEveryReceiver)
{
    LoadedProject loaded;
    loadProject(c_Fixture, loaded);
    EXPECT_FALSE(loaded.failed);
    // Whole vectors are compared, so a missing, extra or reordered call fails as well as a wrong
    // value.
    EXPECT_EQ(loaded.panelCalls,
        (std::vector<std::string> { "set 2=8", "set 3=0", "set 7=Main", "set 8=Clock", "set 8=Status",
            "set 11=STARTUP-1", "set 16=800", "set 17=480", "set 25=B-17", "ir 1=5", "ir 2=0", "set 45=3", "set 0=7",
            "resource 1=gate 3=HTTP 4=viewer 5=not-a-real-one 6=camera.example 7=snap 8=gate.jpg 10=5",
            "group 3 Rooms 10 11" }));
    EXPECT_EQ(loaded.pages, (std::vector<std::string> { "Main:main.xml", "Clock:clock.xml", "Room:room.xml" }));

    const ProjectInfo* info = ProjectInfo::getInstance();
    EXPECT_EQ(info->panelType, GfString("Wall Panel 7"));
    EXPECT_EQ(info->jobName, GfString("Job 4711 Kitchen")); // encrypted in the file
    // XML text cannot hold a bare ampersand, so this value also shows that the reader undoes the
    // escaping.
    EXPECT_EQ(info->jobComment, GfString("Ground floor & garden"));
    EXPECT_EQ(info->lastSaveDate, GfString("2023-05-03"));
    EXPECT_EQ(info->fileName, GfString("house.prj"));
    EXPECT_EQ(VersionInfo::getInstance()->fileVersion, GfString("3.2"));
    EXPECT_EQ(VersionInfo::getInstance()->designVersion, GfString("4.1.17"));
    EXPECT_EQ(XmlDataPaths::getInstance()->getPaletteFileName(), GfString("pal.xma"));
    EXPECT_EQ(XmlDataPaths::getInstance()->getIconFileName(), GfString("icon.xma"));
}

TEST_F(XmlFixtureProject, EveryButtonTypeScaledAndOffset)
{
    LoadedProject loaded;
    loadProject(c_Fixture, loaded);
    // Sizes are scaled and their fractions dropped: a height of 37 comes from 30, as 30 * 1.25 =
    // 37.5. The offset is not added to the coordinates but travels with the page and the popup;
    // the subpage gets none. In "states=0:3" the index counts from 0 and 3 is the number of
    // elements.
    EXPECT_EQ(loaded.modelCalls,
        (std::vector<std::string> {
            "begin page",
            "button general 12,25 125x50 states=0:3,1:2",
            "button multiGeneral 150,25 75x75 states=0:1,1:1,2:1",
            "button bargraph 250,0 25x250 states=0:1",
            "button joystick 300,0 125x125",
            "button multiBargraph 450,0 37x150",
            "button textArea 500,375 250x37",
            "button virtualPC 0,300 400x300",
            "button digitalVideo 400,300 200x150", // the external button is refused
            "button annotation 0,0 1000x600",
            "button gridBox 600,300 200x150",
            "button listBox 800,300 200x150",
            "button subPageView -10,500 1010x100 vp=2",
            "add page Main 0,0 1000x600 states=0:2 offset=16,8",
            "begin popup",
            "button general 5,5 240x115 states=0:1",
            "add popup Clock 125,62 250x125 offset=16,8",
            "begin subpage",
            "button general 0,0 200x100",
            "add subpage Room 0,0 200x100",
        }));
    // The first button's first state holds the decrypted text.
    ASSERT_FALSE(loaded.factory.buttons.empty());
    // Asserted, not expected, because the next lines index the list and must not run when it is
    // empty.
    ASSERT_FALSE(loaded.factory.buttons[0].states.empty());
    EXPECT_EQ(xmltest::text(loaded.factory.buttons[0].states[0].elements, 23), "Secret");
    EXPECT_EQ(xmltest::text(loaded.factory.buttons[0].elements, 45), "Lights");
}

TEST_F(XmlFixtureProject, GzipAndPlainFilesReadAlike)
{
    const std::string directory = sysroot.path("/opt/qel/user/QELPanel/");
    // gzopen creates a file but no directories, so the path has to exist first.
    std::filesystem::create_directories(directory);
    for (const char* name : { "prj.leq", "main.xml", "clock.xml", "room.xml" })
        gzipFile(c_Fixture + name, directory + name);
    {
        // zlib reads a file without a gzip header as plain bytes, so an uncompressed copy would
        // load too and the test would prove nothing. The first two bytes of a gzip file are 0x1f
        // and 0x8b.
        std::ifstream probe(directory + "prj.leq", std::ios::binary);
        ASSERT_EQ(probe.get(), 0x1f); // really compressed
        ASSERT_EQ(probe.get(), 0x8b);
    }

    LoadedProject plain;
    loadProject(c_Fixture, plain);
    LoadedProject compressed;
    // Loaded last, and each load starts from reset project data, so the job name checked at the
    // end comes from the compressed file.
    loadProject(directory, compressed);
    EXPECT_FALSE(compressed.failed);
    EXPECT_EQ(compressed.panelCalls, plain.panelCalls);
    EXPECT_EQ(compressed.pages, plain.pages);
    EXPECT_EQ(compressed.modelCalls, plain.modelCalls);
    EXPECT_EQ(ProjectInfo::getInstance()->jobName, GfString("Job 4711 Kitchen"));
}

} // namespace
