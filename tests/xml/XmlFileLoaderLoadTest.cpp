// The start-up loads of the file loader over files in a temporary system
// root: which files are read in which order, what stops a load, and how the
// setup pages are chosen, scaled and centred for the screen.
#include "PanelRecording.h"

#include "kv/kvRegularFile.h"
#include "loader/XmlFileLoader.h"
#include "loader/XmlLoadTargets.h"
#include "phal/PHALKeeper.h"
#include "resources/PageFileList.h"
#include "settings/LocalInfo.h"
#include "support/FakePhal.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

using xmltest::RecordingFactory;
using xmltest::RecordingPanel;

namespace {

// LocalInfo's key ids of the settings these loads follow.
constexpr int c_ScreenWidthKey = 64;
constexpr int c_ScreenHeightKey = 65;
constexpr int c_SafeModeKey = 92;

// Stands in for the device layer while a test runs: rotation is in degrees, and scaling decides
// whether the loader may fall back to pages of the reference size.
class ScreenPhal : public FakePhal {
public:
    int getRotation() override { return rotation; }
    bool supportsResolutionSetupPages() override { return scaling; }

    int rotation = 0;
    bool scaling = true;
};

// Gives the loader recorders in place of a real panel. What a load creates ends up in
// factory.calls as text such as "add page Main 0,0 800x480", which the tests compare.
class TestTargets : public XmlLoadTargets {
public:
    PanelModelFactory* pageFactory() override { return &factory; }
    ProjectPanelReceiver* projectPanel() override { return &panel; }

    RecordingFactory factory;
    RecordingPanel panel;
};

// kind "page" or "popup".
std::string page(const std::string& kind, const std::string& name, int width, int height)
{
    // The popup text closes the type attribute early and leaves its last quote to the caller's
    // string, which gives type="subpage" popupType="popup".
    const char* type = kind == "popup" ? "subpage\" popupType=\"popup" : "page";
    return std::string("<?xml version=\"1.0\"?>\n<root><page type=\"") + type + "\"><name>" + name + "</name><width>"
        + std::to_string(width) + "</width><height>" + std::to_string(height) + "</height></page></root>\n";
}

// A project file with its palette, panel size and page list.
std::string project(int width, int height, const std::vector<std::string>& pages)
{
    // The palette and icon names are fixed, so a test decides by writing pal.xma or icon.xma or
    // not whether they exist. A missing icon file does not fail a load, a missing palette does.
    std::string text = "<?xml version=\"1.0\"?>\n<root><supportFileList><colorFile>pal.xma</colorFile>"
                       "<iconFile>icon.xma</iconFile></supportFileList><panelSetup><screenWidth>"
        + std::to_string(width) + "</screenWidth><screenHeight>" + std::to_string(height)
        + "</screenHeight></panelSetup><pageList type=\"page\">";
    // The entry's name and its file are the same text, so a page can be looked up in the log by
    // its file name.
    for (const std::string& file : pages)
        text += "<pageEntry><name>" + file + "</name><file>" + file + "</file></pageEntry>";
    return text + "</pageList></root>\n";
}

const char c_Palette[] = "<?xml version=\"1.0\"?>\n<root><paletteData><color index=\"1\">#FF0000</color>"
                         "</paletteData></root>\n";

// Points the one shared loader at a temporary system root and at this fixture's own settings,
// targets and device layer. Tests write files, call a load and then read the result from three
// places: the return value, the factory's recorded calls and the collected log lines.
class XmlLoad : public SysRootTest {
protected:
    void SetUp() override
    {
        loader->paths()->setDataDirectory(GfString(data()));
        loader->paths()->setProjectDirectoryName("QELPanel/");
        loader->setSettings(&settings);
        loader->setTargets(&targets);
        // The loader, its paths and the page list are shared by all tests in the process; these
        // calls drop what an earlier test left in them, which would otherwise change file names,
        // offsets and counts.
        loader->paths()->clearSupportFileNames();
        loader->clearSetupScreenSize();
        PageFileList::getInstance()->clear();
        PHALKeeper::getInstance()->setPhal(&phal);
        // Many checks read lines such as "Loading file" that are logged below error level, so both
        // categories are raised before any load.
        Logger::Instance()->Enable("xml");
        Logger::Instance()->Enable("debug");
    }
    void TearDown() override
    {
        // The shared objects hold pointers to members of this fixture, which dies after
        // TearDown(); they have to be turned away from it first.
        PHALKeeper::getInstance()->setPhal(nullptr);
        loader->setSettings(LocalInfo::getInstance());
        loader->setTargets(nullptr);
        // Level 2 lets errors through and little else, the state the categories have when nobody
        // raises them.
        kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Xml), 2);
        kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Debug), 2);
    }

    // The path on the host, temporary root included; file() takes paths relative to the same
    // directory, so "../local.leq" lands in /opt/qel.
    std::string data() const { return sysroot.path("/opt/qel/user/"); }
    // Writes a file below the data directory.
    void file(const std::string& relative, const std::string& content) const
    {
        sysroot.write("/opt/qel/user/" + relative, content);
    }
    void screen(int width, int height)
    {
        // Settings take their values as text under numeric keys. The loader reads them when a load
        // runs, so the size has to be set before the load but not before the loader exists.
        settings.setParameter(c_ScreenWidthKey, std::to_string(width).c_str(), nullptr);
        settings.setParameter(c_ScreenHeightKey, std::to_string(height).c_str(), nullptr);
    }
    // A setup-page directory made for width x height, with one page of that
    // size and any further page files.
    void setupPages(int width, int height, std::vector<std::string> extra = {})
    {
        // The directory name carries the size, for example res800x480; the loader finds setup
        // pages by this name alone, whatever sizes the files inside state.
        std::string directory = "__system/pages/res" + std::to_string(width) + "x" + std::to_string(height) + "/";
        std::vector<std::string> pages = { "setup.xml" };
        pages.insert(pages.end(), extra.begin(), extra.end());
        file(directory + "prj.leq", project(width, height, pages));
        file(directory + "pal.xma", c_Palette);
        file(directory + "setup.xml", page("page", "Setup", width, height));
        // Further pages are popups of 200x100, small enough that scaling and centring show up in
        // the recorded size.
        for (const std::string& name : extra)
            file(directory + name, page("popup", name, 200, 100));
    }
    // The line is logged for each attempt, so files that turn out to be missing are in the list
    // too.
    std::vector<std::string> loaded() const { return lines.with("Loading file"); }

    XmlFileLoader* loader = XmlFileLoader::getInstance();
    LocalInfo settings;
    TestTargets targets;
    ScreenPhal phal;
    LineCollector lines;
};

// One screen and the setup directories that exist for it, with what the load should choose. A row
// is checked through the image path, the scale line and the recorded page, so a wrong directory
// and a wrong factor fail separately.
struct SetupRow {
    const char* name;
    int width;
    int height;
    int rotation;
    // Sizes of the directories written before the load; an empty list means that no setup pages
    // exist at all.
    std::vector<std::pair<int, int>> directories;
    const char* expectedDirectory; // the one tried last
    bool loads;
    const char* scaleLine; // the "generating with scale" part, or "" for none
    const char* setupPage; // the page as the factory got it, or "" for none
};

// Without this googletest prints a row as raw bytes when a test fails.
void PrintTo(const SetupRow& row, std::ostream* out)
{
    *out << row.name;
}

class XmlSetupSelection : public XmlLoad, public ::testing::WithParamInterface<SetupRow> { };

TEST_P(XmlSetupSelection, ChoosesAndScalesTheDirectory)
{
    const SetupRow& row = GetParam();
    phal.rotation = row.rotation;
    screen(row.width, row.height);
    for (auto [width, height] : row.directories)
        setupPages(width, height);

    EXPECT_EQ(loader->loadSetupPages(), row.loads);
    // The image path follows the directory tried last, even when the load failed, which makes the
    // choice visible without any page.
    EXPECT_EQ(loader->paths()->getImagePath(), data() + "__system/pages/" + row.expectedDirectory + "images/");
    std::vector<std::string> scale = lines.with("generating with scale");
    if (*row.scaleLine) {
        ASSERT_EQ(scale.size(), 1u);
        EXPECT_NE(scale[0].find(row.scaleLine), std::string::npos) << scale[0];
    } else {
        EXPECT_TRUE(scale.empty());
    }
    std::vector<std::string> pages;
    // The factory records other calls as well; rfind with position 0 is a test for the prefix and
    // keeps the added pages only.
    for (const std::string& call : targets.factory.calls)
        if (call.rfind("add ", 0) == 0)
            pages.push_back(call);
    if (*row.setupPage)
        EXPECT_EQ(pages, std::vector<std::string> { row.setupPage });
    else
        EXPECT_TRUE(pages.empty());
    // The flag has to be off again after a failed load as well as after a good one.
    EXPECT_FALSE(loader->isLoadingSetupPages());
}

// Factors are in 256ths and rounded down. For 1024x600 on the 640x480 reference, 1024 * 256 / 640
// gives 409 and 600 * 256 / 480 gives 320. The page becomes 640 * 409 / 256 = 1022 wide and 600
// high, and the two pixels left over are split into an offset of 1. At 90 and 270 degrees width
// and height change places before the directory is named.
INSTANTIATE_TEST_SUITE_P(Screens, XmlSetupSelection,
    ::testing::Values(
        SetupRow { "OwnSize", 800, 480, 0, { { 800, 480 } }, "res800x480/", true, "", "add page Setup 0,0 800x480" },
        SetupRow { "ReferenceScaledWhenOwnSizeIsMissing", 800, 480, 0, { { 640, 480 } }, "res640x480/", true,
            "scale w[320] h[256]", "add page Setup 0,0 800x480" },
        SetupRow { "PortraitNamesHeightFirst", 800, 480, 90, { { 480, 800 } }, "res480x800/", true, "",
            "add page Setup 0,0 480x800" },
        // Portrait reference pages are 480 wide: the width stays, the height
        // grows from 640 to 800.
        SetupRow { "PortraitReferenceScaledInItsOrientation", 800, 480, 270, { { 480, 640 } }, "res480x640/", true,
            "scale w[256] h[320]", "add page Setup 0,0 480x800" },
        SetupRow { "WideScreenReference", 1024, 600, 0, { { 640, 480 } }, "res640x480/", true, "scale w[409] h[320]",
            "add page Setup 0,0 1022x600 offset=1,0" },
        SetupRow { "HalfTurnKeepsWidthFirst", 800, 480, 180, { { 800, 480 } }, "res800x480/", true, "",
            "add page Setup 0,0 800x480" },
        SetupRow { "MissingReferenceHasNoFallback", 640, 480, 0, {}, "res640x480/", false, "", "" },
        SetupRow { "ZeroSizeHasNoFallback", 0, 480, 0, { { 640, 480 } }, "res0x480/", false, "", "" },
        SetupRow { "BothMissing", 800, 480, 0, {}, "res640x480/", false, "", "" }),
    [](const auto& info) { return std::string(info.param.name); });

// The screen has the reference size itself, so its own directory and the fallback are the same
// one; it must be tried, and reported, only once.
TEST_F(XmlLoad, MissingReferenceSizeDirectoryLogsOnce)
{
    screen(640, 480);
    EXPECT_FALSE(loader->loadSetupPages());
    EXPECT_EQ(lines.with("doesn't exist or cannot be opened").size(), 1u);
    EXPECT_TRUE(loaded().empty());
}

// The reference directory exists here, yet it must not be used: the load fails and the image path
// stays with the screen's own size.
TEST_F(XmlLoad, PlatformWithoutScalingHasNoFallback)
{
    phal.scaling = false;
    screen(800, 480);
    setupPages(640, 480);
    EXPECT_FALSE(loader->loadSetupPages());
    EXPECT_EQ(loader->paths()->getImagePath(), data() + "__system/pages/res800x480/images/");
}

TEST_F(XmlLoad, SetupPagesMadeForAnotherSizeAreCentred)
{
    screen(853, 480);
    // The directory is named for the screen while the project inside is made for 800x480. No
    // scaling takes place, and the spare 53 pixels of width are halved and rounded down to 26.
    file("__system/pages/res853x480/prj.leq", project(800, 480, { "setup.xml" }));
    file("__system/pages/res853x480/pal.xma", c_Palette);
    file("__system/pages/res853x480/setup.xml", page("page", "Setup", 800, 480));
    EXPECT_TRUE(loader->loadSetupPages());
    EXPECT_EQ(lines.with("Setup Page Offset (x=26, y=0). iScreenWidth=853, iScreenHeight=480").size(), 1u);
    EXPECT_EQ(targets.factory.calls.back(), "add page Setup 0,0 800x480 offset=26,0");
}

// With no project file read, the page size is still zero, so the offset comes out as half the
// screen: 400 and 240. This depends on clearSetupScreenSize() in SetUp(), as a size left by an
// earlier test would give another offset.
TEST_F(XmlLoad, OffsetsAreLoggedWhenNothingLoads)
{
    screen(800, 480);
    EXPECT_FALSE(loader->loadSetupPages());
    EXPECT_EQ(lines.with("Setup Page Offset (x=400, y=240)").size(), 1u);
}

TEST_F(XmlLoad, MissingSetupPaletteStopsBeforeThePages)
{
    screen(800, 480);
    setupPages(800, 480);
    ::unlink(sysroot.path("/opt/qel/user/__system/pages/res800x480/pal.xma").c_str());
    EXPECT_FALSE(loader->loadSetupPages());
    EXPECT_TRUE(targets.factory.calls.empty());
    EXPECT_TRUE(lines.with("File=(setup.xml)").empty());
}

// Uses a loader and paths of its own, because the shared ones may have been through a setup load
// already. Loading the system files alone has to set the image path from the screen size.
TEST_F(XmlLoad, ImagePathBeforeAnySetupLoadFollowsTheScreen)
{
    XmlDataPaths paths;
    paths.setDataDirectory(GfString(data()));
    XmlFileLoader fresh(&paths, &settings);
    screen(800, 480);
    fresh.loadSystemFiles();
    EXPECT_EQ(paths.getImagePath(), data() + "__system/pages/res800x480/images/");
}

// A screen length, the reference length it is compared with, and the expected factor in 256ths,
// where 256 means unchanged.
struct NonLinearRow {
    int screen;
    int reference;
    GfFixed factor;
};

class XmlNonLinearScale : public ::testing::TestWithParam<NonLinearRow> { };

TEST_P(XmlNonLinearScale, GrowsLessThanTheScreen)
{
    EXPECT_EQ(XmlFileLoader::nonLinearScale(GetParam().screen, GetParam().reference), GetParam().factor);
}

// The factor stays nearer to 256 than the plain ratio in both directions: 800 on 640 gives 312
// where the ratio is 320, and 480 on 640 gives 196 where it is 192. Equal lengths give exactly
// 256, and a screen length of zero gives zero.
INSTANTIATE_TEST_SUITE_P(Sizes, XmlNonLinearScale,
    ::testing::Values(NonLinearRow { 800, 640, 312 }, NonLinearRow { 600, 480, 312 }, NonLinearRow { 480, 640, 196 },
        NonLinearRow { 272, 480, 151 }, NonLinearRow { 640, 640, 256 }, NonLinearRow { 0, 640, 0 }),
    [](const auto& info) { return std::to_string(info.param.screen) + "on" + std::to_string(info.param.reference); });

// The match is on "__key" or "__colorPicker" anywhere in the file name, with both underscores and
// in exactly this case.
TEST(XmlNonLinearPage, KeyboardsAndColourPickersOnly)
{
    EXPECT_TRUE(XmlFileLoader::isNonLinearPage("__key"));
    EXPECT_TRUE(XmlFileLoader::isNonLinearPage("setup__keyboard.xml"));
    EXPECT_TRUE(XmlFileLoader::isNonLinearPage("a__colorPickerb.xml"));
    EXPECT_FALSE(XmlFileLoader::isNonLinearPage("_key.xml"));
    EXPECT_FALSE(XmlFileLoader::isNonLinearPage("__Key.xml"));
    EXPECT_FALSE(XmlFileLoader::isNonLinearPage("__colorpicker.xml"));
}

TEST_F(XmlLoad, ScaledKeyboardsGetTheNonLinearFactorsAndAreCentred)
{
    screen(800, 600);
    // Two names match the non-linear rule and plain.xml does not, so one load shows both kinds of
    // scaling side by side.
    setupPages(640, 480, { "__keyboard.xml", "x__colorPicker.xml", "plain.xml" });
    ASSERT_TRUE(loader->loadSetupPages());
    EXPECT_EQ(lines.with("Non-Linear scaling for page").size(), 2u);
    EXPECT_EQ(lines.with("Non-Linear scaling for page <__keyboard.xml>: width[312], height[312]").size(), 1u);
    // The setup page and plain.xml use the plain factor 320: 200 * 320 / 256 = 250 and 100 * 320 /
    // 256 = 125. The other two use 312, which gives 243 and 121 after rounding down, and they are
    // centred as well.
    std::vector<std::string> expected = { "add page Setup 0,0 800x600", "add popup __keyboard.xml 0,0 243x121 centre",
        "add popup x__colorPicker.xml 0,0 243x121 centre", "add popup plain.xml 0,0 250x125" };
    std::vector<std::string> pages;
    for (const std::string& call : targets.factory.calls)
        if (call.rfind("add ", 0) == 0)
            pages.push_back(call);
    EXPECT_EQ(pages, expected);
}

// The screen has a directory of its own size, so nothing is scaled; the special treatment belongs
// to scaling, and the keyboard keeps its 200x100 and is not centred.
TEST_F(XmlLoad, UnscaledKeyboardsAreOrdinaryPages)
{
    screen(800, 480);
    setupPages(800, 480, { "__keyboard.xml" });
    ASSERT_TRUE(loader->loadSetupPages());
    EXPECT_TRUE(lines.with("Non-Linear").empty());
    EXPECT_EQ(targets.factory.calls.back(), "add popup __keyboard.xml 0,0 200x100");
}

// The user project.

TEST_F(XmlLoad, ProjectFilesInOrderAndTheirTagsSummed)
{
    // The list names missing.xml, which is never written, between two good pages: the load has to
    // report it, go on to other.xml and still succeed.
    file("QELPanel/prj.leq", project(800, 480, { "main.xml", "missing.xml", "other.xml" }));
    file("QELPanel/pal.xma", c_Palette);
    file("QELPanel/icon.xma", "<?xml version=\"1.0\"?>\n<root><iconList></iconList></root>\n");
    file("QELPanel/main.xml", page("page", "Main", 800, 480));
    file("QELPanel/other.xml", page("page", "Other", 800, 480));
    EXPECT_TRUE(loader->loadProjectFiles());
    // From here on this name hides the function project() in the test body.
    const std::string project = data() + "QELPanel/";
    std::vector<std::string> expected;
    // The order is fixed: the project file names the palette and icons, and all shared files come
    // before the first page. table.leq and external.leq are tried although they do not exist here,
    // without failing the load.
    for (const char* name :
        { "prj.leq", "pal.xma", "icon.xma", "table.leq", "external.leq", "main.xml", "missing.xml", "other.xml" })
        expected.push_back(project + name);
    std::vector<std::string> opened;
    for (const std::string& line : loaded())
        opened.push_back(line.substr(line.find(data())));
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(lines.with("ERROR opening file=missing.xml").size(), 1u);
    EXPECT_EQ(targets.factory.calls.back(), "add page Other 0,0 800x480");

    long sum = 0;
    // Each file logs its own tag count; "Tags=" is five characters long, and stol() stops at the
    // first character after the number.
    for (const std::string& line : lines.with("Xml  Tags="))
        sum += std::stol(line.substr(line.find("Tags=") + 5));
    EXPECT_GT(sum, 0);
    EXPECT_EQ(loader->tagCounter(), sum);
    // The space after the number keeps a sum such as 12 from matching a line that says 123.
    EXPECT_EQ(lines.with("END ProjectFiles  Tags=" + std::to_string(sum) + " ").size(), 1u);
}

TEST_F(XmlLoad, DamagedPageAndProjectFilesAreNamedAtTheDefaultLevel)
{
    // Back to what a panel logs without categories raised: errors.
    kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Xml), 2);
    // Whole for the first load; it is cut short only when the file is written again further down.
    std::string cut = project(800, 480, { "main.xml", "broken.xml", "other.xml" });
    file("QELPanel/prj.leq", cut);
    file("QELPanel/pal.xma", c_Palette);
    file("QELPanel/main.xml", page("page", "Main", 800, 480));
    const std::string broken = page("page", "Broken", 800, 480);
    // Half of a valid page ends in the middle of the document, so the reader meets the end of the
    // file with elements still open.
    file("QELPanel/broken.xml", broken.substr(0, broken.size() / 2));
    file("QELPanel/other.xml", page("page", "Other", 800, 480));
    EXPECT_TRUE(loader->loadProjectFiles());
    const auto damaged = lines.with("is damaged");
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_NE(damaged[0].find(data() + "QELPanel/broken.xml"), std::string::npos) << damaged[0];
    EXPECT_EQ(targets.factory.calls.back(), "add page Other 0,0 800x480") << "the pages after it still load";

    // Ends inside the first entry's tag, so the damage is in the project file and no page entry is
    // complete.
    file("QELPanel/prj.leq", cut.substr(0, cut.find("<pageList")) + "<pageList type=\"page\"><pageEntry><na");
    loader->loadProjectFiles();
    const auto both = lines.with("is damaged");
    // The collector keeps the lines of both loads, so the second load adds exactly one. A page
    // list left over from the first load would have broken.xml read, and reported, again.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NE(both[1].find("QELPanel/prj.leq"), std::string::npos) << both[1];
}

TEST_F(XmlLoad, APageFileListedAgainIsReadOnce)
{
    std::vector<std::string> entries;
    // 500 rounds of two names make 1000 entries for two files: two are read and 998 are counted as
    // repeats.
    for (int i = 0; i < 500; ++i)
        entries.insert(entries.end(), { "main.xml", "other.xml" });
    file("QELPanel/prj.leq", project(800, 480, entries));
    file("QELPanel/pal.xma", c_Palette);
    file("QELPanel/main.xml", page("page", "Main", 800, 480));
    file("QELPanel/other.xml", page("page", "Other", 800, 480));
    EXPECT_TRUE(loader->loadProjectFiles());
    EXPECT_EQ(PageFileList::getInstance()->count(), 1000u) << "the list keeps every entry";
    EXPECT_EQ(lines.with("Loading file " + data() + "QELPanel/main.xml").size(), 1u);
    EXPECT_EQ(lines.with("Loading file " + data() + "QELPanel/other.xml").size(), 1u);
    EXPECT_EQ(lines.with("998 page entries name a file already read").size(), 1u);
    // Being read once also means being created once; a second read would add a second page of the
    // same name.
    EXPECT_EQ(std::count(targets.factory.calls.begin(), targets.factory.calls.end(), "add page Main 0,0 800x480"), 1);
}

TEST_F(XmlLoad, MissingProjectFileStopsTheProject)
{
    file("QELPanel/pal.xma", c_Palette);
    file("QELPanel/main.xml", page("page", "Main", 800, 480));
    // An entry from before the load. The count of zero below shows that the list is emptied even
    // when the project file cannot be opened.
    PageFileList::getInstance()->add(new PageEntry());
    EXPECT_FALSE(loader->loadProjectFiles());
    EXPECT_EQ(lines.with("ERROR opening file=").size(), 1u);
    // The one attempt is the project file itself; the palette and the page exist but are not
    // reached.
    EXPECT_EQ(loaded().size(), 1u);
    EXPECT_EQ(PageFileList::getInstance()->count(), 0u);
    EXPECT_TRUE(targets.factory.calls.empty());
}

// Nothing is written below the data directory, so the load stops before its first file. The
// closing line is logged all the same, once.
TEST_F(XmlLoad, MissingProjectDirectory)
{
    EXPECT_FALSE(loader->loadProjectFiles());
    EXPECT_EQ(lines.with("Project Directory doesn't exist or cannot be opened").size(), 1u);
    EXPECT_TRUE(loaded().empty());
    EXPECT_EQ(lines.with("END ProjectFiles").size(), 1u);
}

TEST_F(XmlLoad, MissingPaletteStopsTheProject)
{
    file("QELPanel/prj.leq", project(800, 480, { "main.xml" }));
    file("QELPanel/main.xml", page("page", "Main", 800, 480));
    EXPECT_FALSE(loader->loadProjectFiles());
    // The project file and the palette that could not be opened; main.xml would have been the
    // third.
    EXPECT_EQ(loaded().size(), 2u);
    EXPECT_TRUE(targets.factory.calls.empty());
}

// The system files.

TEST_F(XmlLoad, SystemFilesAllAttemptedInOrder)
{
    // Goes to /opt/qel/local.leq, one level above the data directory.
    file("../local.leq",
        "<?xml version=\"1.0\"?>\n<root><localInfo><screenWidth>800</screenWidth>"
        "</localInfo></root>\n");
    file("__system/graphics/draw.leq", "<?xml version=\"1.0\"?>\n<root></root>\n");
    EXPECT_FALSE(loader->loadSystemFiles()); // no passcode file, no font files
    std::vector<std::string> names;
    // Keeps the bare file name. The two font files share one, so the directories are checked
    // separately below: the system's fonts come first, then the project's.
    for (const std::string& line : loaded())
        names.push_back(line.substr(line.rfind('/') + 1));
    EXPECT_EQ(names, (std::vector<std::string> { "local.leq", "passcode.leq", "draw.leq", "fnt.leq", "fnt.leq" }));
    EXPECT_NE(loaded()[3].find("__system/graphics/fnt.leq"), std::string::npos);
    EXPECT_NE(loaded()[4].find("QELPanel/fnt.leq"), std::string::npos);
    // The value comes from local.leq and arrives in the fixture's settings, although the load as a
    // whole reports failure for the files that are missing.
    EXPECT_EQ(settings.get(&LocalRecord::screenWidth), 800);
    EXPECT_EQ(lines.with("END SystemFiles").size(), 1u);
}

// The content is a std::string and not a C string, because one of the rows holds a NUL byte.
struct DamagedRow {
    const char* name;
    std::string content;
};

// Prints the name alone; the content can be binary or tens of thousands of characters long.
void PrintTo(const DamagedRow& row, std::ostream* out)
{
    *out << row.name;
}

class XmlDamagedLocalFile : public XmlLoad, public ::testing::WithParamInterface<DamagedRow> { };

// A file that cannot be used must cost the user nothing but the settings: one clear error line, a
// copy beside it under .bad, the original untouched and the defaults in force.
TEST_P(XmlDamagedLocalFile, IsLoggedKeptAsBadAndLeavesTheDefaults)
{
    file("../local.leq", GetParam().content);
    loader->loadSystemFiles();
    const auto errors = lines.with("the local settings file");
    // Exactly one line, and checked with ASSERT because the next check reads the first element.
    ASSERT_EQ(errors.size(), 1u) << "no clear line for the damaged file";
    EXPECT_NE(errors[0].find("could not be read"), std::string::npos) << errors[0];
    EXPECT_TRUE(settings.isFileUnreadable());
    EXPECT_EQ(sysroot.read("/opt/qel/local.leq.bad"), GetParam().content);
    EXPECT_EQ(sysroot.read("/opt/qel/local.leq"), GetParam().content) << "the damaged file itself is left alone";
    // The defaults that stand in for the file do not count as a change waiting to be saved.
    EXPECT_FALSE(settings.isDirty());
}

std::string deeplyNested()
{
    // 20000 elements opened inside each other and none closed. The text is about 60000 bytes, far
    // below the settings limit, so it is the nesting and the missing end that the reader has to
    // cope with, not the size.
    std::string text = "<?xml version=\"1.0\"?>\n<root><localInfo>";
    for (int i = 0; i < 20000; ++i)
        text += "<a>";
    return text;
}

// The binary row gives its length, 8, since a string built from the literal alone would end at the
// NUL. The row with no settings inside is well-formed XML and still counts as damaged, because it
// has no localInfo element.
INSTANTIATE_TEST_SUITE_P(Files, XmlDamagedLocalFile,
    ::testing::Values(DamagedRow { "Empty", "" },
        DamagedRow { "Truncated", "<?xml version=\"1.0\"?>\n<root><localInfo><deviceNumber>12" },
        DamagedRow { "Binary", std::string("\x7f\x01\xff\x00\x13<\xfe\x80", 8) },
        DamagedRow { "NoSettingsInside", "<?xml version=\"1.0\"?>\n<root><other/></root>\n" },
        DamagedRow { "DeeplyNested", deeplyNested() }),
    [](const auto& info) { return std::string(info.param.name); });

// Settings files are kilobytes: whatever stands in their place is taken
// only as far as a settings file goes, with a line naming it, and the panel
// starts on the defaults. Links lead to a FIFO and to the machine's endless
// source (only read); a plain file is too large; a compressed one inflates
// past the limit (damaged: kept as it is on storage, a few kilobytes).
struct OversizedRow {
    // More than a label: make() picks the kind of file by this name, and a name it does not know
    // gives a plain file that is too large.
    const char* name;
    const char* file; // below the root directory
    const char* line;
    // Only content that was read and found bad is copied to .bad; a file that is refused outright
    // is left where it is.
    bool keptAsBad;
};

void PrintTo(const OversizedRow& row, std::ostream* out)
{
    *out << row.name;
}

// Puts something other than a small settings file in the place of one. padded() builds the content
// and make() creates the file or link at the given host path before the test loads it.
class XmlSettingsFileInPlace : public XmlLoad, public ::testing::WithParamInterface<OversizedRow> {
protected:
    // Valid settings that a panel must not take: elements it does not know,
    // past the limit, then a screen width.
    static std::string padded()
    {
        std::string text = "<?xml version=\"1.0\"?>\n<root><localInfo>";
        // Each round adds 8011 bytes, so with a limit of 1048576 the loop ends after 131 rounds
        // with the text just past it. The screen width comes after that, and a setting of 1024
        // therefore proves that the reader went beyond the limit.
        while (text.size() <= static_cast<std::size_t>(c_kvSettingsFileLimit))
            text += "<pad>" + std::string(8000, ' ') + "</pad>";
        return text + "<screenWidth>1024</screenWidth></localInfo></root>\n";
    }
    // Returns void because the ASSERT macros need it. A failed one leaves only this function, not
    // the test that called it.
    void make(const std::string& kind, const std::string& path)
    {
        sysroot.write("/opt/qel/user/.keep", ""); // the data directory the loader reads through
        if (kind == "LinkToAFifo") {
            // Nobody opens the other end, so a reader that opens the FIFO in the ordinary blocking
            // way would hang here.
            ASSERT_EQ(::mkfifo(sysroot.path("/tmp/fifo").c_str(), 0600), 0);
            ASSERT_EQ(::symlink(sysroot.path("/tmp/fifo").c_str(), path.c_str()), 0);
        } else if (kind == "LinkToTheZeroDevice") {
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        } else if (kind == "Compressed") {
            // Repeated spaces pack very well: the file on disk is small, and its real size shows
            // only while it is being inflated.
            const std::string text = padded();
            gzFile out = gzopen(path.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
            gzclose(out);
        } else {
            std::ofstream(path) << padded();
        }
    }
};

TEST_P(XmlSettingsFileInPlace, IsTakenOnlyAsFarAsASettingsFileGoes)
{
    const std::string path = sysroot.path(std::string("/opt/qel/") + GetParam().file);
    // Makes the /tmp directory in the temporary root, which the FIFO is created in.
    sysroot.write("/tmp/.keep", "");
    make(GetParam().name, path);
    loader->loadSystemFiles();
    EXPECT_EQ(lines.with(GetParam().line).size(), 1u);
    // The defaults are not spelled out; it is enough that the width behind the padding was not
    // taken.
    EXPECT_NE(settings.get(&LocalRecord::screenWidth), 1024) << "the defaults stay";
    EXPECT_EQ(sysroot.exists("/opt/qel/local.leq.bad"), GetParam().keptAsBad);
    if (GetParam().keptAsBad) {
        // The copy holds the compressed bytes as they were stored. An inflated copy would be about
        // a megabyte and fail this.
        EXPECT_LT(sysroot.read("/opt/qel/local.leq.bad").size(), 65536u);
    }
}

// The compressed row gets a different line from the large ones: its size on disk passes, and the
// limit is met only by what comes out of it. The passcode file is held to a limit in the same way
// as the local settings.
INSTANTIATE_TEST_SUITE_P(Kinds, XmlSettingsFileInPlace,
    ::testing::Values(OversizedRow { "LinkToAFifo", "local.leq", "local.leq is not a regular file", false },
        OversizedRow { "LinkToTheZeroDevice", "local.leq", "local.leq is not a regular file", false },
        OversizedRow { "Large", "local.leq", "local.leq refused: ", false },
        OversizedRow { "LargePasscodes", "passcode.leq", "passcode.leq refused: ", false },
        OversizedRow {
            "Compressed", "local.leq", "local.leq gives more than a settings file holds (1048576 bytes)", true }),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the damaged files: a short valid file must not set the unreadable flag, leave
// a .bad copy or log the error line.
TEST_F(XmlLoad, AGoodLocalFileIsNoDamage)
{
    file("../local.leq",
        "<?xml version=\"1.0\"?>\n<root><localInfo><deviceNumber>12</deviceNumber>"
        "</localInfo></root>\n");
    loader->loadSystemFiles();
    EXPECT_FALSE(settings.isFileUnreadable());
    EXPECT_FALSE(sysroot.exists("/opt/qel/local.leq.bad"));
    EXPECT_TRUE(lines.with("the local settings file").empty());
}

TEST_F(XmlLoad, SafeModeBypassesTheGraphicsAndUserFonts)
{
    // Set in the settings and in local.leq alike, so that safe mode holds both before and after
    // the load reads the file.
    settings.setParameter(c_SafeModeKey, "1", nullptr);
    file("../local.leq", "<?xml version=\"1.0\"?>\n<root><localInfo><safeMode>1</safeMode></localInfo></root>\n");
    file("../passcode.leq", "<?xml version=\"1.0\"?>\n<root><passcode></passcode></root>\n");
    file("__system/graphics/fnt.leq", "<?xml version=\"1.0\"?>\n<root></root>\n");
    Logger::Instance()->Enable("graphic");
    EXPECT_TRUE(loader->loadSystemFiles());
    // TearDown() lowers only the xml and debug categories, so the one raised here has to be put
    // back by the test itself.
    kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Graphic), 2);
    std::vector<std::string> opened = loaded();
    // The local settings, the passcodes and the system fonts. draw.leq and the project's fnt.leq
    // are left out, and since neither is tried, their absence does not fail the load.
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[2].find("__system/graphics/fnt.leq"), std::string::npos);
    EXPECT_EQ(lines.with("-- IN SAFE MODE, BYPASSING GRAPHICS FILES... --").size(), 1u);
    EXPECT_EQ(lines.with("-- IN SAFE MODE, BYPASSING USER FONT FILES... --").size(), 1u);
    EXPECT_EQ(lines.with("FontList::realize").size(), 1u);
}

TEST_F(XmlLoad, CompressedFilesReadAlike)
{
    file("QELPanel/prj.leq", project(800, 480, { "main.xml" }));
    file("QELPanel/pal.xma", c_Palette);
    std::string plain = page("page", "Main", 800, 480);
    // The compressed page keeps its ordinary name, so the reader has to tell by the content; the
    // project file and the palette beside it are plain.
    std::string packed = sysroot.path("/opt/qel/user/QELPanel/main.xml");
    gzFile out = gzopen(packed.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    gzwrite(out, plain.data(), static_cast<unsigned>(plain.size()));
    gzclose(out);
    EXPECT_TRUE(loader->loadProjectFiles());
    EXPECT_EQ(targets.factory.calls.back(), "add page Main 0,0 800x480");
}

// A page file of many buttons: its states, entities and more bytes than any
// one read of the reader's buffer.
std::string largePage(const std::string& name, int buttons)
{
    std::string text = "<?xml version=\"1.0\"?>\n<root><page type=\"page\"><name>" + name
        + "</name><width>800</width><height>480</height>";
    // The numbers vary from button to button, so a lost or doubled piece of text at a buffer
    // boundary shows in the comparison. Each button has two states, and both hold entities that
    // must be decoded.
    for (int i = 0; i < buttons; ++i)
        text += "<button type=\"general\"><bi>" + std::to_string(i + 1) + "</bi><na>b" + std::to_string(i) + "</na><lt>"
            + std::to_string(i % 700) + "</lt><tp>" + std::to_string(i % 400) + "</tp><wt>60</wt><ht>40</ht><ch>"
            + std::to_string(i + 1) + "</ch><sr number=\"1\"><te>Room &amp; hall " + std::to_string(i)
            + "</te><cf>3</cf></sr><sr number=\"2\"><te>&lt;on&gt;</te><bs>Bevel</bs></sr></button>";
    return text + "</page></root>\n";
}

// The count of every "Xml  Tags=" line from the line numbered from on, in
// order, and the number of lines naming a damaged file.
std::pair<std::vector<long>, int> tagCounts(const LineCollector& lines, std::size_t from)
{
    std::pair<std::vector<long>, int> counts;
    const std::vector<std::string> all = lines.lines();
    // Starting at from leaves out the lines of an earlier load, as the collector keeps everything
    // it has seen.
    for (std::size_t i = from; i < all.size(); ++i) {
        if (all[i].find("Xml  Tags=") != std::string::npos)
            counts.first.push_back(std::stol(all[i].substr(all[i].find("Tags=") + 5)));
        // The comparison adds 1 for a line that names a damaged file and 0 for any other.
        counts.second += all[i].find("is damaged") != std::string::npos;
    }
    return counts;
}

// Loads the same project twice, first from plain files and then from compressed ones under the
// same names. Everything that can be observed has to agree: calls, button contents, tag counts for
// each file and reports of damage.
TEST_F(XmlLoad, PlainFilesReadInOneGoGiveWhatTheCompressedDeviceGives)
{
    file("QELPanel/prj.leq", project(800, 480, { "main.xml", "empty.xml", "cut.xml" }));
    file("QELPanel/pal.xma", c_Palette);
    const std::string main = largePage("Main", 400);
    // Ends after the first dozen or so of the fifty buttons, so the buttons before the cut and the
    // tag count up to it can be compared as well.
    const std::string cut = largePage("Cut", 50).substr(0, 3000);
    // Guards the test data: a smaller page might fit into a single read and prove nothing about
    // the joins.
    ASSERT_GT(main.size(), 65536u);
    auto write = [&](bool packed) {
        const std::string directory = sysroot.path("/opt/qel/user/QELPanel/");
        for (const auto& [name, text] :
            { std::pair<std::string, std::string>("main.xml", main), { "empty.xml", "" }, { "cut.xml", cut } }) {
            if (!packed) {
                file("QELPanel/" + name, text);
                continue;
            }
            gzFile out = gzopen((directory + name).c_str(), "wb");
            ASSERT_NE(out, nullptr);
            gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
            gzclose(out);
        }
    };
    write(false);
    EXPECT_TRUE(loader->loadProjectFiles());
    // Copies, because the second load records into the same factory, which is cleared in between.
    const std::vector<std::string> plainCalls = targets.factory.calls;
    const std::vector<PanelButtonRecord> plainButtons = targets.factory.buttons;
    const auto plain = tagCounts(lines, 0);
    const long plainTotal = loader->tagCounter();

    PageFileList::getInstance()->clear();
    targets.factory.calls.clear();
    targets.factory.buttons.clear();
    // The collected lines are not cleared, so the second load's lines are told apart by where they
    // start.
    const std::size_t from = lines.lines().size();
    // Overwrites the three pages in place; the project file and the palette stay plain in both
    // loads.
    write(true);
    EXPECT_TRUE(loader->loadProjectFiles());
    EXPECT_EQ(targets.factory.calls, plainCalls);
    ASSERT_EQ(targets.factory.buttons.size(), plainButtons.size());
    // Main gives 400 buttons, so more than that means the cut page gave its buttons too. It also
    // keeps the loop below from passing over an empty list.
    ASSERT_GT(plainButtons.size(), 400u) << "those of the cut file too";
    for (std::size_t i = 0; i < plainButtons.size(); ++i) {
        EXPECT_EQ(targets.factory.buttons[i].elements, plainButtons[i].elements) << "button " << i;
        ASSERT_EQ(targets.factory.buttons[i].states.size(), plainButtons[i].states.size()) << "button " << i;
        for (std::size_t j = 0; j < plainButtons[i].states.size(); ++j)
            EXPECT_EQ(targets.factory.buttons[i].states[j].elements, plainButtons[i].states[j].elements);
    }
    EXPECT_EQ(tagCounts(lines, from), plain);
    // Equal and not doubled: the counter starts afresh with each load.
    EXPECT_EQ(loader->tagCounter(), plainTotal);
    EXPECT_EQ(std::count(plainCalls.begin(), plainCalls.end(), "add page Main 0,0 800x480"), 1);
    EXPECT_EQ(plain.second, 2) << "the empty and the cut file";
}

// A FIFO without a writer blocks an ordinary open for ever. It has to be recognised and refused,
// and then it is treated like a page that cannot be opened: an error line, the next page and a
// successful load.
TEST_F(XmlLoad, AFifoWhereAPageFileBelongsIsRefusedWithoutWaiting)
{
    file("QELPanel/prj.leq", project(800, 480, { "fifo.xml", "main.xml" }));
    file("QELPanel/pal.xma", c_Palette);
    file("QELPanel/main.xml", page("page", "Main", 800, 480));
    ASSERT_EQ(::mkfifo(sysroot.path("/opt/qel/user/QELPanel/fifo.xml").c_str(), 0600), 0);
    EXPECT_TRUE(loader->loadProjectFiles());
    EXPECT_EQ(lines.with("fifo.xml is not a regular file").size(), 1u);
    EXPECT_EQ(lines.with("ERROR opening file=fifo.xml").size(), 1u);
    EXPECT_EQ(targets.factory.calls.back(), "add page Main 0,0 800x480");
}

} // namespace
