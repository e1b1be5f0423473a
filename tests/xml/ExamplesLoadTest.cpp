// The examples as the program finds them: laid out by tools/demo-root under a
// system root, read from the file loader's paths with the real readers, in
// the loader's order (drawing resources and fonts, the setup pages, the demo
// project). Every file must read without an error and fill its registry, and
// what one file names in another (page flips, borders, fonts, icons, bitmaps,
// colours, the power-up page) must be there.
#include "PanelRecording.h"
#include "XmlTestParser.h"

#include "loader/ExternalButtonReceiver.h"
#include "loader/PanelCodeMap.h"
#include "loader/XmlExternalParser.h"
#include "loader/XmlFileLoader.h"
#include "loader/XmlLoadTargets.h"
#include "loader/XmlPanelParser.h"
#include "loader/XmlProjectParser.h"
#include "phal/PHALKeeper.h"
#include "resources/BorderManager.h"
#include "resources/EffectList.h"
#include "resources/FontList.h"
#include "resources/IconList.h"
#include "resources/PageFileList.h"
#include "resources/PaletteData.h"
#include "resources/PopEffList.h"
#include "resources/XmlDrawParser.h"
#include "resources/XmlFontParser.h"
#include "resources/XmlIconParser.h"
#include "resources/XmlPaletteParser.h"
#include "resources/XmlTableParser.h"
#include "settings/LocalInfo.h"
#include "settings/Passcode.h"
#include "support/ExamplesRoot.h"
#include "support/FakePhal.h"
#include "support/LineCollector.h"
#include "xml/XmlDataPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using xmltest::RecordingFactory;
using xmltest::RecordingPanel;

// Keeps just the number of external buttons, because the demo project is expected to have none.
class CountingExternalButtons : public ExternalButtonReceiver {
public:
    void addButton(const ExternalButtonRecord&) override { ++count; }
    int count = 0;
};

// Lets the tests name an element by its spelling in the page file while the records hold numeric
// ids. Buttons and states have separate tables, so a code must be looked up in the table of the
// record it is used on.
int buttonCode(const char* name)
{
    return XmlParser::lookupTag(PanelCodeMap::c_ButtonCodeTable, name);
}

int stateCode(const char* name)
{
    return XmlParser::lookupTag(PanelCodeMap::c_StateCodeTable, name);
}

// Collects every element with the id, in file order, as an element may occur several times. The
// pointers refer into the caller's vector and are good only while it lives unchanged.
std::vector<const XmlElementRecord*> all(const std::vector<XmlElementRecord>& elements, int id)
{
    std::vector<const XmlElementRecord*> out;
    for (const XmlElementRecord& e : elements)
        if (e.id == id)
            out.push_back(&e);
    return out;
}

// std::stoul throws when the text does not begin with a number, which fails the test that asked.
// Digits followed by other characters are read up to those characters.
unsigned number(const GfString& text)
{
    return static_cast<unsigned>(std::stoul(std::string(text)));
}

// One project directory as the loader reads it: its project file, palette,
// icons (when it names them), tables, external buttons and every page file
// of its page list.
struct LoadedProject {
    std::string directory;
    // Accumulated with |= over the files, so one unreadable file marks the whole project and later
    // successes do not clear it.
    bool failed = false;
    // A copy, since the panel that recorded the calls is a local of loadProject.
    std::vector<std::string> panelCalls;
    std::vector<std::string> pageFiles;
    // Holds subpages too: whatever is not a popup lands here.
    std::set<std::string> pageNames;
    std::set<std::string> popupNames;
    std::set<std::string> colourFailures; // palette texts naming no colour, read while this palette is loaded
    // Owns the page and button records. Tests keep pointers into these vectors, so the project
    // must outlive them.
    RecordingFactory factory;
    CountingExternalButtons external;
};

// The examples installed under the test's root, the file loader pointed at
// them, and every registry they fill emptied again afterwards.
class ExamplesRootTest : public SysRootTest {
protected:
    void SetUp() override
    {
        const std::string problem = installExamples(sysroot);
        // A fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(problem.empty()) << problem;
        // Saved before the root is changed on the shared path object, so that TearDown can put it
        // back.
        m_previousData = paths()->getDataDirectory();
        paths()->setRootDirectory(GfString(sysroot.path("/opt/qel").c_str()));
        paths()->setProjectDirectoryName("QELPanel/");
        paths()->clearSupportFileNames();
        PageFileList::getInstance()->clear();
    }
    void TearDown() override
    {
        // These registries are single instances for the whole process. Entries left behind would
        // be seen by the next test and could spoil its counts or hide a missing file.
        PageFileList::getInstance()->clear();
        FontList::getInstance()->clear();
        IconList::getInstance()->clear();
        BorderManager::getInstance()->clearBorders();
        BorderManager::getInstance()->clearBorderStyles();
        EffectList::getInstance()->clear();
        PopEffList::getInstance()->clear();
        paths()->clearSupportFileNames();
        // Empty when SetUp stopped before saving the directory; there is nothing to restore then.
        if (!m_previousData.empty())
            paths()->setDataDirectory(m_previousData);
    }

    static XmlFileLoader* loader() { return XmlFileLoader::getInstance(); }
    static XmlDataPaths* paths() { return XmlDataPaths::getInstance(); }

private:
    GfString m_previousData;
};

class ExamplesLoad : public ExamplesRootTest {
protected:
    void loadSystemGraphics()
    {
        XmlDrawParser draw;
        // parseFileAt returns true when reading failed, hence the negated expectations here and
        // the |= in loadProject.
        EXPECT_FALSE(parseFileAt(draw, std::string(paths()->getDrawFile()))) << paths()->getDrawFile();
        XmlFontParser fonts;
        // The flag marks the entries read next as system fonts. It must be lowered again before
        // the project's font file, or fonts such as 32 and 33 would be recorded as system fonts as
        // well.
        fonts.setSystemFlag(1);
        EXPECT_FALSE(parseFileAt(fonts, std::string(paths()->getSystemFontFile()))) << paths()->getSystemFontFile();
        fonts.setSystemFlag(0);
        EXPECT_FALSE(parseFileAt(fonts, std::string(paths()->getProjectFontFile()))) << paths()->getProjectFontFile();
        // Runs after both font files have been read, so that it covers the system's and the
        // project's entries.
        FontList::getInstance()->realize();
    }

    // Reads one project directory in the order its files depend on each other. The project file
    // comes first because it supplies the palette's name, the icon file's name and the page list
    // that the later steps use. The results are gathered in out, while the palette, icons and page
    // list go to shared registries.
    void loadProject(const std::string& directory, bool setupPages, LoadedProject& out)
    {
        out.directory = directory;
        PageFileList* list = PageFileList::getInstance();
        // Without this, the page files of a project loaded before would be looked up in this
        // directory.
        list->clear();
        RecordingPanel panel;
        panel.setupPages = setupPages;
        XmlProjectParser project(c_FixedOne, c_FixedOne, &panel);
        out.failed |= parseFileAt(project, directory + "prj.leq");
        out.panelCalls = panel.calls;

        // Known only after the project file has been read, and specific to that project.
        const GfString palette = paths()->getPaletteFileName();
        EXPECT_FALSE(palette.empty()) << directory << ": no colorFile";
        XmlPaletteParser paletteReader;
        out.failed |= parseFileAt(paletteReader, directory + std::string(palette));
        // The setup pages are loaded without an icon or table file, so these two are read for the
        // demo alone.
        if (!setupPages) {
            XmlIconParser icons;
            out.failed |= parseFileAt(icons, directory + std::string(paths()->getIconFileName()));
            XmlTableParser tables;
            out.failed |= parseFileAt(tables, directory + "table.leq");
        }
        XmlExternalParser external(&out.external);
        out.failed |= parseFileAt(external, directory + "external.leq");

        // One parser reads all page files into the same factory, so the records of the whole
        // project lie one after another in file order.
        XmlPanelParser pages(c_FixedOne, c_FixedOne, 0, 0, &out.factory);
        // The list was filled by the project file, and its order decides the order of the recorded
        // pages.
        for (std::size_t i = 0; i < list->count(); ++i) {
            out.pageFiles.push_back(std::string(list->getPageFile(i)));
            const bool failed = parseFileAt(pages, directory + std::string(list->getPageFile(i)));
            // Reported per file, so that a failure names the page; the shared flag alone would not
            // tell which one it was.
            EXPECT_FALSE(failed) << list->getPageFile(i);
            out.failed |= failed;
        }
        // Element id 2 carries the page's name. A popup goes to one set and any other kind to the
        // other, because the two are targets of different page flips.
        for (const PanelPageRecord& page : out.factory.pages)
            (page.kind == PanelPageKind::Popup ? out.popupNames : out.pageNames)
                .insert(xmltest::text(page.elements, 2));
        // Done here and not in the tests, because loading the next project puts another palette in
        // force and the same names would then be looked up in the wrong one.
        out.colourFailures = colourFailures(out);
    }

    // Every colour text of the project's states, while its palette is the
    // palette in force.
    static std::set<std::string> colourFailures(const LoadedProject& project)
    {
        std::set<std::string> failures;
        // Adds one entry for each unknown colour, such as "Home cf=NoSuchColour", so that a failed
        // comparison with the empty set shows where to look.
        auto check = [&](const PanelStateRecord& state, const std::string& where) {
            for (const char* code : { "cf", "ct", "cb", "ec" })
                for (const XmlElementRecord* e : all(state.elements, stateCode(code)))
                    if (PaletteData::getInstance()->getColorByName(std::string_view(e->text)) == 0)
                        failures.insert(where + " " + code + "=" + std::string(e->text));
        };
        for (const PanelPageRecord& page : project.factory.pages)
            for (const PanelStateRecord& state : page.states)
                check(state, xmltest::text(page.elements, 2));
        // Buttons are labelled by their own name, without the page, so equally named buttons with
        // the same bad colour share one entry.
        for (const PanelButtonRecord& button : project.factory.buttons)
            for (const PanelStateRecord& state : button.states)
                check(state, xmltest::text(button.elements, buttonCode("na")));
        return failures;
    }

    // Searches the captured log for three spellings of the word. A line holding two of them is
    // listed twice, which does no harm, as callers compare the result with an empty list.
    std::vector<std::string> errorLines() const
    {
        std::vector<std::string> out;
        for (const char* word : { "Error", "ERROR", "error" })
            for (const std::string& line : m_log.with(word))
                out.push_back(line);
        return out;
    }

    // A member, so it already exists when the test body begins to load files.
    xmltest::XmlLogCapture m_log;
};

TEST_F(ExamplesLoad, SystemGraphicsFillTheirRegistries)
{
    loadSystemGraphics();
    EXPECT_EQ(errorLines(), std::vector<std::string>());

    BorderManager* borders = BorderManager::getInstance();
    // Exact counts, so an entry that was added, dropped or read twice shows up even when the names
    // checked below are found.
    EXPECT_EQ(borders->borderCount(), 5u);
    EXPECT_EQ(borders->styleCount(), 4u);
    for (const char* name : { "Frame", "Bevel", "Rounded", "Plate" }) {
        SCOPED_TRACE(name);
        const BorderStyle* style = borders->getBorderStyle(GfString(name));
        // Fatal, since the style is dereferenced right after.
        ASSERT_NE(style, nullptr);
        EXPECT_GT(style->p6Count(), 0u);
        // A style names two borders, one for each state of a button, and both must be found in the
        // border registry.
        for (const GfString& border : { style->m_on, style->m_off }) {
            const BorderEntry* entry = borders->getBorder(border);
            ASSERT_NE(entry, nullptr) << border;
            // Each of the eight pieces needs its plain or its alpha bitmap.
            const std::string base = std::string(paths()->getSystemBorderPath()) + std::string(entry->m_baseFile);
            // For a base file "x" the top left piece must exist as x_tl.png or x_tl_alpha.png.
            for (const char* piece : { "_l", "_r", "_t", "_b", "_tl", "_tr", "_bl", "_br" })
                EXPECT_TRUE(fs::exists(base + piece + ".png") || fs::exists(base + piece + "_alpha.png"))
                    << base << piece;
        }
    }
    // The lookup gives the entry's number, so these lines fix the numbering as well as the
    // presence of the names.
    EXPECT_EQ(EffectList::getInstance()->findByName(GfString("Glow")), 1);
    EXPECT_EQ(EffectList::getInstance()->findByName(GfString("Drop Shadow")), 2);
    GfEffectDef glow;
    EXPECT_TRUE(EffectList::getInstance()->getEffectDef(1, glow));
    EXPECT_EQ(PopEffList::getInstance()->findByName(GfString("fade")), 1);
    EXPECT_EQ(PopEffList::getInstance()->findByName(GfString("slide to bottom")), 5);
    EXPECT_EQ(PopEffList::getInstance()->findByName(GfString("slide from left fade")), 6);

    // The system fonts and the project's, opened from the installed package.
    for (std::uint32_t font : { 1u, 2u, 3u, 4u, 5u, 6u, 32u, 33u }) {
        SCOPED_TRACE(font);
        const FontEntry* entry = FontList::getInstance()->getFontEntry(font);
        ASSERT_NE(entry, nullptr);
        // An unknown number is answered with a fallback entry, so a non-null result proves nothing
        // until its own number is compared.
        EXPECT_EQ(entry->m_number, font) << "answered by the fallback";
        // Numbers below 32 came from the system font file and the others from the project's, as
        // marked by the flag in loadSystemGraphics.
        EXPECT_EQ(entry->m_system, font < 32 ? 1u : 0u);
        std::shared_ptr<GfFont> face = FontList::getInstance()->getFont(font);
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->isValid()) << entry->m_file;
    }
}

TEST_F(ExamplesLoad, SetupPagesAndDemoProjectReadWhole)
{
    loadSystemGraphics();
    LoadedProject setup;
    // The setup pages go first and the demo second, so the demo's palette and page list are the
    // ones in force afterwards. What is checked about the setup pages comes from the copies held
    // in the record.
    loadProject(std::string(paths()->getSetupPagePath(800, 480)), true, setup);
    LoadedProject demo;
    loadProject(std::string(paths()->getProjectPath()), false, demo);
    EXPECT_EQ(errorLines(), std::vector<std::string>());

    EXPECT_FALSE(setup.failed);
    // Whole sets are compared, so a missing page fails and so does an unexpected one; order and
    // repetition play no part.
    EXPECT_EQ(setup.pageNames,
        (std::set<std::string> { "__setup", "__calibrate", "__calibrateAdjust", "__lostCalibrationWarning",
            "__protected", "__setupStatus", "__time", "__setupConnectionNetworks", "__progress", "__setupDiagnostics",
            "__setupConnectionLogs", "__setupStatistics", "__setupStatusProject", "__setupStatusPanel", "__setupSounds",
            "__setupUserPages", "__setupCache", "__siteSurvey", "__masterList", "__setupConnectionNetworksBluetooth",
            "__setupConnectionNetworksBluetoothDeviceSearch", "__setupSmartCard", "__setupStreamingVideo", "__setupNfc",
            "__setupPasswords", "__setupSip", "__setupWebControl", "__setupUserAccess", "__setupPower",
            "__setupPowerBattery", "__protectedSensors", "__calibrateTest", "__setupConfiguration",
            "__protectedSecondaryID", "__spPanelCameraEnable", "__spStatusLampHours", "__spDisplayCalibration",
            "__spDisplayCalibrationTest" }));
    EXPECT_EQ(setup.popupNames,
        (std::set<std::string> { "__keyboard", "__keypad", "__keyboardPrivate", "__keypadPrivate", "__warningMessage",
            "__confirmationDialog", "__connectionStatus", "__colorPicker", "__colorPickerOpacity", "__userPageSelect",
            "__wirelessSecuritySimple", "__pictureViewMenu", "__siteSurveyMesh", "__statistics_Mesh",
            "__wirelessSecurityEnterprise", "__keyboardVirtual", "__keypadExtend", "__keypadTele", "__errorMessage" }));
    EXPECT_EQ(setup.colourFailures, std::set<std::string>());

    EXPECT_FALSE(demo.failed);
    // The subpages of the rooms' viewer are read as pages of their own kind.
    EXPECT_EQ(demo.pageNames,
        (std::set<std::string> { "Home", "Lights", "Lists", "Grid", "Text", "Levels", "Rooms", "Camera", "Desktop",
            "Annotate", "Video", "VideoWindow", "Living", "Kitchen", "Bedroom", "Study", "Garden" }));
    // The camera's dynamic image, on loopback.
    EXPECT_NE(std::find(demo.panelCalls.begin(), demo.panelCalls.end(),
                  "resource 1=camera 3=http 6=127.0.0.1:8080 7=cams 8=front.jpg"),
        demo.panelCalls.end());
    EXPECT_EQ(demo.popupNames, (std::set<std::string> { "Info" }));
    EXPECT_EQ(demo.colourFailures, std::set<std::string>());
    EXPECT_EQ(demo.external.count, 0);
    // Only the demo reads an icon file, so the count is the demo's alone.
    EXPECT_EQ(IconList::getInstance()->count(), 6u);

    // The panel settings of both: the screen the setup pages are made for,
    // and a power-up page that exists.
    const int powerUpPage = XmlParser::lookupTag(XmlProjectParser::c_PanelSetupTable, "powerUpPage");
    // The recorded calls use the numeric id of a setting, so the ids are looked up by name before
    // the calls are searched.
    const int screenWidth = XmlParser::lookupTag(XmlProjectParser::c_PanelSetupTable, "screenWidth");
    const int screenHeight = XmlParser::lookupTag(XmlProjectParser::c_PanelSetupTable, "screenHeight");
    for (const LoadedProject* project : { &setup, &demo }) {
        SCOPED_TRACE(project->directory);
        // Keeps the calls that begin with "set "; the panel records others too, such as the
        // resource call checked above.
        std::vector<std::string> set;
        for (const std::string& call : project->panelCalls)
            if (call.rfind("set ", 0) == 0)
                set.push_back(call);
        EXPECT_NE(std::find(set.begin(), set.end(), "set " + std::to_string(screenWidth) + "=800"), set.end());
        EXPECT_NE(std::find(set.begin(), set.end(), "set " + std::to_string(screenHeight) + "=480"), set.end());
        // The equals sign belongs to the prefix. If the id were 7, "set 7=" would match "set
        // 7=Home" but not "set 70=Home".
        const std::string prefix = "set " + std::to_string(powerUpPage) + "=";
        auto page = std::find_if(set.begin(), set.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
        ASSERT_NE(page, set.end());
        // What follows the prefix is the page name. It must be one of this project's own pages; a
        // popup would not do.
        EXPECT_TRUE(project->pageNames.count(page->substr(prefix.size()))) << *page;
    }
}

// The list of the masters found on the network: twenty rows on list
// addresses 1301 to 1320 of port 0, opened from the network page by the key
// that starts the search (channel 1290).
TEST_F(ExamplesLoad, TheMasterListHasItsTwentyRowsAndItsKey)
{
    loadSystemGraphics();
    LoadedProject setup;
    loadProject(std::string(paths()->getSetupPagePath(800, 480)), true, setup);
    // The factory records calls and buttons separately, so the owner of a button has to be worked
    // out. The calls are replayed: buttons gather in pending until the "add" call of their page,
    // which then takes them. With the calls button, button, add, the first two buttons belong to
    // the first page.
    std::map<std::string, std::vector<const PanelButtonRecord*>> onPage;
    std::vector<const PanelButtonRecord*> pending;
    std::size_t next = 0;
    std::size_t pageIndex = 0;
    for (const std::string& call : setup.factory.calls) {
        // The index check keeps the replay inside the recorded vector even if there are more calls
        // than records.
        if (call.rfind("button ", 0) == 0 && next < setup.factory.buttons.size()) {
            pending.push_back(&setup.factory.buttons[next++]);
        } else if (call.rfind("add ", 0) == 0 && pageIndex < setup.factory.pages.size()) {
            onPage[xmltest::text(setup.factory.pages[pageIndex++].elements, 2)] = std::move(pending);
            // A moved-from vector has no guaranteed content, so it is emptied before the next
            // page's buttons arrive.
            pending.clear();
        }
    }
    auto field
        = [](const PanelButtonRecord* b, const char* code) { return xmltest::text(b->elements, buttonCode(code)); };
    std::set<std::string> rows;
    // The subscript creates an empty entry for a page that was not found. The loop then does
    // nothing, and the comparison of the rows fails instead.
    for (const PanelButtonRecord* b : onPage["__masterList"])
        if (field(b, "ad") != "-") {
            // A row's address and channel are the same number, so a press on a row and the text
            // shown in it lead to the same master.
            EXPECT_EQ(field(b, "ad"), field(b, "ch"));
            EXPECT_EQ(field(b, "ap"), "0");
            EXPECT_EQ(field(b, "cp"), "0");
            rows.insert(field(b, "ad"));
        }
    std::set<std::string> expected;
    // Both ends count: 1301 to 1320 makes twenty rows.
    for (int address = 1301; address <= 1320; ++address)
        expected.insert(std::to_string(address));
    EXPECT_EQ(rows, expected);
    bool key = false;
    for (const PanelButtonRecord* b : onPage["__setupConnectionNetworks"])
        key = key || (field(b, "ch") == "1290" && field(b, "pf") == "__masterList");
    EXPECT_TRUE(key) << "the network page opens the list and starts the search";
}

struct SetupSizeRow {
    const char* name;
    int width;
    int height;
};

// Inherits the loading helpers and adds the screen size, so the same checks run once for each
// screen with a freshly filled set of registries.
class ExamplesSetupSize : public ExamplesLoad, public ::testing::WithParamInterface<SetupSizeRow> { };

// Every supported screen has its own setup pages, the 800x480 ones laid out
// for it: the same pages and popups, made for that screen, every button on it.
TEST_P(ExamplesSetupSize, SetupPagesFitTheScreen)
{
    const SetupSizeRow& row = GetParam();
    loadSystemGraphics();
    LoadedProject setup;
    // The size selects the directory of the pages; a wrong directory would show in the screen
    // settings checked below.
    loadProject(std::string(paths()->getSetupPagePath(row.width, row.height)), true, setup);
    EXPECT_EQ(errorLines(), std::vector<std::string>());
    EXPECT_FALSE(setup.failed);
    // The same names as for 800x480. A page added to one screen has to be added to the others and
    // to both lists.
    EXPECT_EQ(setup.pageNames,
        (std::set<std::string> { "__setup", "__calibrate", "__calibrateAdjust", "__lostCalibrationWarning",
            "__protected", "__setupStatus", "__time", "__setupConnectionNetworks", "__progress", "__setupDiagnostics",
            "__setupConnectionLogs", "__setupStatistics", "__setupStatusProject", "__setupStatusPanel", "__setupSounds",
            "__setupUserPages", "__setupCache", "__siteSurvey", "__masterList", "__setupConnectionNetworksBluetooth",
            "__setupConnectionNetworksBluetoothDeviceSearch", "__setupSmartCard", "__setupStreamingVideo", "__setupNfc",
            "__setupPasswords", "__setupSip", "__setupWebControl", "__setupUserAccess", "__setupPower",
            "__setupPowerBattery", "__protectedSensors", "__calibrateTest", "__setupConfiguration",
            "__protectedSecondaryID", "__spPanelCameraEnable", "__spStatusLampHours", "__spDisplayCalibration",
            "__spDisplayCalibrationTest" }));
    EXPECT_EQ(setup.popupNames,
        (std::set<std::string> { "__keyboard", "__keypad", "__keyboardPrivate", "__keypadPrivate", "__warningMessage",
            "__confirmationDialog", "__connectionStatus", "__colorPicker", "__colorPickerOpacity", "__userPageSelect",
            "__wirelessSecuritySimple", "__pictureViewMenu", "__siteSurveyMesh", "__statistics_Mesh",
            "__wirelessSecurityEnterprise", "__keyboardVirtual", "__keypadExtend", "__keypadTele", "__errorMessage" }));
    const int screenWidth = XmlParser::lookupTag(XmlProjectParser::c_PanelSetupTable, "screenWidth");
    const int screenHeight = XmlParser::lookupTag(XmlProjectParser::c_PanelSetupTable, "screenHeight");
    const auto& calls = setup.panelCalls;
    // The size stated in the project file must agree with the directory it was read from.
    EXPECT_NE(
        std::find(calls.begin(), calls.end(), "set " + std::to_string(screenWidth) + "=" + std::to_string(row.width)),
        calls.end());
    EXPECT_NE(
        std::find(calls.begin(), calls.end(), "set " + std::to_string(screenHeight) + "=" + std::to_string(row.height)),
        calls.end());
    // With no buttons the loop below would check nothing and the test would pass emptily.
    ASSERT_FALSE(setup.factory.buttons.empty());
    for (const PanelButtonRecord& button : setup.factory.buttons) {
        const PanelRect& r = button.geometry;
        // Left and top count from 0 and the far edges may touch the border: on a screen 800 wide a
        // button at 700 with width 100 fits, and one with width 101 does not.
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.width > 0 && r.height > 0 && r.left + r.width <= row.width
            && r.top + r.height <= row.height)
            << r.left << "," << r.top << " " << r.width << "x" << r.height;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ExamplesSetupSize,
    ::testing::Values(SetupSizeRow { "Panel800x480", 800, 480 }, SetupSizeRow { "Wide1024x600", 1024, 600 },
        SetupSizeRow { "Large1280x800", 1280, 800 }, SetupSizeRow { "Small480x272", 480, 272 }),
    [](const ::testing::TestParamInfo<SetupSizeRow>& row) { return std::string(row.param.name); });

// A setup page carries every channel, level and text address its page
// manager drives or reads, on every screen.
struct PageNumbersRow {
    const char* name;
    // The page's file name without its extension, which the test adds.
    const char* page;
    // The three sets are a lower bound: the page may carry more numbers than are listed here.
    std::set<unsigned> channels;
    std::set<unsigned> levels;
    std::set<unsigned> addresses;
};

class ExamplesPageNumbers : public ExamplesLoad, public ::testing::WithParamInterface<PageNumbersRow> { };

TEST_P(ExamplesPageNumbers, EveryScreenHasThem)
{
    const PageNumbersRow& row = GetParam();
    // Loops over the screens inside one test, so a row fails if a single screen lacks a number;
    // the trace names that screen. The first pair spells out the type for the rest of the list.
    for (const auto& [width, height] : { std::pair { 800, 480 }, { 1024, 600 }, { 1280, 800 }, { 480, 272 } }) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // New for each screen, so that numbers found on one screen cannot cover for another. Just
        // the one page file is read, without project file, palette or fonts.
        RecordingFactory factory;
        XmlPanelParser pages(c_FixedOne, c_FixedOne, 0, 0, &factory);
        ASSERT_FALSE(
            parseFileAt(pages, std::string(paths()->getSetupPagePath(width, height)) + row.page + std::string(".xml")));
        std::set<unsigned> channels, levels, addresses;
        for (const PanelButtonRecord& button : factory.buttons) {
            // Pairs each element code with the set it fills. The sets are passed by pointer so
            // that the inner loop writes to the originals and not to copies.
            for (const auto& [code, found] : { std::pair { "ch", &channels }, { "lv", &levels }, { "ad", &addresses } })
                for (const XmlElementRecord* e : all(button.elements, buttonCode(code)))
                    found->insert(number(e->text));
        }
        for (const auto& [wanted, found] :
            { std::pair { &row.channels, &channels }, { &row.levels, &levels }, { &row.addresses, &addresses } }) {
            std::vector<unsigned> missing;
            // Needs both ranges sorted, which std::set provides. With wanted 21, 22, 25 and found
            // 21, 25, 30 it leaves 22; the extra 30 is ignored.
            std::set_difference(
                wanted->begin(), wanted->end(), found->begin(), found->end(), std::back_inserter(missing));
            EXPECT_EQ(missing, std::vector<unsigned>());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SetupPages, ExamplesPageNumbers,
    ::testing::Values(
        PageNumbersRow { "Sensors", "__protectedSensors",
            { 2, 3, 4, 5, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 179, 180, 288, 854, 855, 1281 },
            { 1, 2, 13, 60, 61, 62, 63, 64 }, { 33, 34, 50, 51, 52, 179, 251, 252, 253, 254, 255, 256 } },
        PageNumbersRow { "Time", "__time",
            { 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 782, 783, 784, 785 }, { 21, 22, 23, 24, 25 },
            { 131, 132, 133, 134, 135, 136, 141, 142, 143, 151, 152, 153, 154, 155, 156, 157, 158, 492, 493 } }),
    [](const ::testing::TestParamInfo<PageNumbersRow>& row) { return std::string(row.param.name); });

// What the pages name elsewhere: flips to pages and popups of the panel,
// borders, fonts, icons and bitmaps that were loaded, and buttons that lie on
// their page.
// The diagnostics pages hold what the diagnostics page manager writes and
// reads: the connection log's nine lines of 17 pages each on level 112, its
// position, the statistics, the master-link figures and state, and the keys.
TEST_F(ExamplesLoad, TheDiagnosticsPagesHoldTheirFields)
{
    loadSystemGraphics();
    LoadedProject setup;
    loadProject(std::string(paths()->getSetupPagePath(800, 480)), true, setup);
    // Searches the buttons of the whole setup project and returns the first match in file order,
    // or null. The first argument selects what is compared: 0 the address, 1 the channel, anything
    // else the level.
    auto find = [&](int code, unsigned value) -> const PanelButtonRecord* {
        for (const PanelButtonRecord& button : setup.factory.buttons)
            for (const XmlElementRecord* e : all(button.elements,
                     buttonCode(code == 0 ? "ad"
                             : code == 1  ? "ch"
                                          : "lv")))
                if (number(e->text) == value)
                    return &button;
        return nullptr;
    };
    for (unsigned line = 0; line < 9; ++line) {
        for (unsigned address : { 1000 + line, 1010 + line }) {
            const PanelButtonRecord* button = find(0, address);
            ASSERT_NE(button, nullptr) << address;
            // One state for each page of the log, so that a change of the level turns the page of
            // the line.
            EXPECT_EQ(button->states.size(), 17u) << address;
            const std::vector<const XmlElementRecord*> level = all(button->elements, buttonCode("lv"));
            // Exactly one level element, which also makes the index in the next check valid.
            ASSERT_EQ(level.size(), 1u) << address;
            EXPECT_EQ(number(level[0]->text), 112u) << address;
        }
    }
    // Both ends are included, which makes 22 addresses; here their presence is enough.
    for (unsigned address = 1020; address <= 1041; ++address)
        EXPECT_NE(find(0, address), nullptr) << "address " << address;
    for (unsigned channel : { 764u, 765u, 766u, 767u, 768u, 769u, 770u, 771u })
        EXPECT_NE(find(1, channel), nullptr) << "channel " << channel;
    const PanelButtonRecord* link = find(2, 114);
    ASSERT_NE(link, nullptr);
    // The states of this button show the state of the master link, selected by level 114.
    EXPECT_EQ(link->states.size(), 3u);
}

// The image cache and status pages show every field their page managers
// write: both caches' figures beside the size, its largest value and the
// expiry; the versions, the project's identification, its panel settings,
// memory, storage, bulb hours and the statistics reset time.
TEST_F(ExamplesLoad, TheCacheAndStatusPagesHoldTheirFields)
{
    loadSystemGraphics();
    LoadedProject setup;
    loadProject(std::string(paths()->getSetupPagePath(800, 480)), true, setup);
    // Gathered over the whole setup project, so a field counts as present whichever setup page it
    // is on.
    std::set<unsigned> addresses;
    for (const PanelButtonRecord& button : setup.factory.buttons)
        for (const XmlElementRecord* e : all(button.elements, buttonCode("ad")))
            addresses.insert(number(e->text));
    const struct {
        // Used in the failure message alone; it does not limit the search to those pages.
        const char* pages;
        std::vector<unsigned> fields;
    } c_rows[] = {
        { "image cache", { 900, 901, 902, 903, 904, 905, 906, 907, 908, 910 } },
        { "status",
            { 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 29, 30, 31, 36, 41, 61, 62, 63, 64,
                65, 66, 67, 68, 69, 70, 72, 74, 101, 102, 103, 104, 105, 106, 921 } },
    };
    for (const auto& row : c_rows)
        for (unsigned address : row.fields)
            EXPECT_TRUE(addresses.count(address)) << row.pages << " address " << address;
}

TEST_F(ExamplesLoad, WhatThePagesNameExists)
{
    // The fonts, borders and effects must be in their registries first, because the pages are
    // checked against them. Both projects are loaded before the checks begin, as those draw on
    // pages, icons and images of either one.
    loadSystemGraphics();
    LoadedProject setup;
    loadProject(std::string(paths()->getSetupPagePath(800, 480)), true, setup);
    const std::string setupImages = std::string(paths()->getImagePath());
    LoadedProject demo;
    loadProject(std::string(paths()->getProjectPath()), false, demo);
    const std::string projectImages = std::string(paths()->getProjectImagePath());

    // The names of both projects are merged, since a flip is accepted when its target exists in
    // either of them.
    std::set<std::string> pages = setup.pageNames;
    pages.insert(demo.pageNames.begin(), demo.pageNames.end());
    std::set<std::string> popups = setup.popupNames;
    popups.insert(demo.popupNames.begin(), demo.popupNames.end());

    // The kinds of flip fall into three groups: those that need an existing page, those that need
    // an existing popup, and those whose target is not checked. A kind in none of the groups is
    // reported as unknown.
    const std::set<std::string> flipToPage { "stan", "forget", "stanAni" };
    const std::set<std::string> showPopup { "sShow", "sHide", "sToggle" };
    const std::set<std::string> nameless { "prev", "prevAni", "scPanel" };
    // Collects the kinds seen in both projects for the check at the end of the test.
    std::set<std::string> flips;

    // A misspelt element reaches its model with id 0 and is silently ignored.
    auto known = [](const std::vector<XmlElementRecord>& elements, const std::string& where) {
        for (const XmlElementRecord* e : all(elements, 0))
            ADD_FAILURE() << where << ": unknown element with text '" << e->text << "'";
    };
    // Checks one state's references against the shared registries. It is used for the states of
    // pages and of buttons alike.
    auto checkState = [&](const PanelStateRecord& state, const std::string& where) {
        known(state.elements, where);
        for (const XmlElementRecord* e : all(state.elements, stateCode("bs")))
            EXPECT_NE(BorderManager::getInstance()->getBorderStyle(e->text), nullptr) << where << " bs=" << e->text;
        for (const XmlElementRecord* e : all(state.elements, stateCode("fi"))) {
            const FontEntry* font = FontList::getInstance()->getFontEntry(number(e->text));
            // The number is compared too, because the lookup falls back to another font when it
            // doesn't know the one asked for.
            EXPECT_TRUE(font && font->m_number == number(e->text)) << where << " fi=" << e->text;
        }
        for (const XmlElementRecord* e : all(state.elements, stateCode("ii"))) {
            const IconEntry* icon = IconList::getInstance()->getIcon(number(e->text));
            // Inside a lambda a fatal failure leaves the lambda alone: the rest of this state goes
            // unchecked, but the loop over the other states continues.
            ASSERT_NE(icon, nullptr) << where << " ii=" << e->text;
            EXPECT_TRUE(fs::exists(projectImages + std::string(icon->file))) << where << " " << icon->file;
        }
        // A bitmap is a file, or the demo's dynamic image.
        for (const XmlElementRecord* e : all(state.elements, stateCode("bm")))
            EXPECT_TRUE(fs::exists(projectImages + std::string(e->text))
                || fs::exists(setupImages + std::string(e->text)) || std::string(e->text) == "camera")
                << where << " bm=" << e->text;
        for (const XmlElementRecord* e : all(state.elements, stateCode("et"))) {
            const EffectEntry* effect = EffectList::getInstance()->getEffect(number(e->text));
            // As with the fonts, an entry counts only if it has the number that was asked for.
            EXPECT_TRUE(effect && effect->m_number == number(e->text)) << where << " et=" << e->text;
        }
    };

    for (const LoadedProject* project : { &setup, &demo }) {
        // Index of the next recorded button. Together with pageIndex it follows the recorded
        // calls, so that each button meets its page.
        std::size_t next = 0;
        for (const PanelPageRecord& page : project->factory.pages) {
            const std::string name = xmltest::text(page.elements, 2);
            SCOPED_TRACE(name);
            EXPECT_GT(page.geometry.width, 0);
            EXPECT_GT(page.geometry.height, 0);
            // Both projects are made for the 800x480 screen, so these limits hold for the setup
            // pages and for the demo.
            EXPECT_LE(page.geometry.left + page.geometry.width, 800);
            EXPECT_LE(page.geometry.top + page.geometry.height, 480);
            known(page.elements, name);
            ASSERT_FALSE(page.states.empty());
            for (const PanelStateRecord& state : page.states)
                checkState(state, name);
        }
        // The factory's buttons in file order, each on the page that follows them.
        std::size_t pageIndex = 0;
        // Pages that were begun, compared at the end with the pages recorded. Had the reader begun
        // four and handed over three, one would have been lost without an error in the log.
        std::size_t begun = 0;
        for (const std::string& call : project->factory.calls) {
            if (call.rfind("begin ", 0) == 0)
                ++begun;
            else if (call.rfind("add ", 0) == 0)
                ++pageIndex;
            else if (call.rfind("button ", 0) == 0) {
                // Fatal, because both indexes are used right below to reach into the records.
                ASSERT_LT(next, project->factory.buttons.size());
                ASSERT_LT(pageIndex, project->factory.pages.size());
                // The page's own "add" call comes after its buttons, so pageIndex still points at
                // the page being read.
                const PanelButtonRecord& button = project->factory.buttons[next++];
                const PanelRect& on = project->factory.pages[pageIndex].geometry;
                const std::string where = xmltest::text(project->factory.pages[pageIndex].elements, 2) + "/"
                    + xmltest::text(button.elements, buttonCode("na"));
                SCOPED_TRACE(where);
                known(button.elements, where);
                EXPECT_GE(button.geometry.left, 0);
                EXPECT_GE(button.geometry.top, 0);
                // A button's position is relative to its page, so it is compared with the page's
                // width and not with the screen. On a popup 400 wide, a button at 350 may be at
                // most 50 wide.
                EXPECT_LE(button.geometry.left + button.geometry.width, on.width);
                EXPECT_LE(button.geometry.top + button.geometry.height, on.height);
                ASSERT_FALSE(button.states.empty());
                for (std::size_t i = 0; i < button.states.size(); ++i) {
                    // The stored index is zero-based: the file's state 1 has index 0. A gap or a
                    // repeated number shifts the following indexes and fails here.
                    EXPECT_EQ(button.states[i].index, static_cast<int>(i)) << "states numbered from 1 without gaps";
                    checkState(button.states[i], where);
                }
                for (const XmlElementRecord* e : all(button.elements, buttonCode("pf"))) {
                    // The kind of the flip stands in the element's type attribute and the target's
                    // name in its text.
                    const std::string type(e->attributeValue);
                    const std::string target(e->text);
                    EXPECT_EQ(std::string(e->attributeName), "type");
                    flips.insert(type);
                    if (flipToPage.count(type))
                        EXPECT_TRUE(pages.count(target)) << type << " " << target;
                    else if (showPopup.count(type))
                        EXPECT_TRUE(popups.count(target)) << type << " " << target;
                    else
                        EXPECT_TRUE(nameless.count(type)) << "unknown page flip " << type;
                }
            }
        }
        EXPECT_EQ(begun, project->factory.pages.size()) << "no page dropped";
        // Every recorded button must have been reached through a call; a remainder would have
        // escaped the checks above.
        EXPECT_EQ(next, project->factory.buttons.size());
    }
    // The demo shows each kind of flip it is meant to.
    for (const char* type : { "stan", "prev", "sShow", "sHide", "sToggle" })
        EXPECT_TRUE(flips.count(type)) << type;
}

// The start-up loads themselves over the laid-out root: each of the three
// succeeds, opens every file of the examples and none more, and hands the
// models to the panel.
class ExamplesTargets : public XmlLoadTargets {
public:
    // Hands out members, so the loader writes into objects that the test can look at. The setup
    // pages and the project share the same factory, and their calls follow one another in a single
    // list.
    Passcode* passcode() override { return &passcodes; }
    PanelModelFactory* pageFactory() override { return &factory; }
    ProjectPanelReceiver* projectPanel() override { return &panel; }
    ExternalButtonReceiver* externalButtons() override { return &external; }

    Passcode passcodes;
    RecordingFactory factory;
    RecordingPanel panel;
    CountingExternalButtons external;
};

class ExamplesStartupLoad : public ExamplesRootTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since it installs the files and points the paths at them.
        ExamplesRootTest::SetUp();
        // The test's own settings object takes the loader's values, so the shared LocalInfo
        // instance is not filled with those of the examples.
        loader()->setSettings(&m_settings);
        loader()->setTargets(&m_targets);
        // Forgets a size left by an earlier test, so the 800x480 checked below comes from this
        // load.
        loader()->clearSetupScreenSize();
        PHALKeeper::getInstance()->setPhal(&m_phal);
        // The test learns which files were opened from the log lines of this category, so it has
        // to be switched on before loading.
        Logger::Instance()->Enable("xml");
    }
    void TearDown() override
    {
        // The loader and the keeper outlive this fixture. Their pointers to its members are
        // replaced here, before those members are destroyed.
        PHALKeeper::getInstance()->setPhal(nullptr);
        loader()->setSettings(LocalInfo::getInstance());
        loader()->setTargets(nullptr);
        kvLogSetLevel(Logger::Instance()->categoryLogger(LogCat::Xml), 2);
        ExamplesRootTest::TearDown();
    }

    LocalInfo m_settings;
    ExamplesTargets m_targets;
    FakePhal m_phal;
    LineCollector m_lines;
};

TEST_F(ExamplesStartupLoad, EveryFileLoadsFromItsPlace)
{
    // The three loads run in this order on the same loader, and the list of added pages further
    // down depends on it.
    EXPECT_TRUE(loader()->loadSystemFiles());
    EXPECT_TRUE(loader()->loadSetupPages());
    EXPECT_TRUE(loader()->loadProjectFiles());
    EXPECT_EQ(m_lines.with("ERROR"), std::vector<std::string>());
    EXPECT_EQ(m_lines.with("Error"), std::vector<std::string>());

    // Every file that the examples ship, each read once (the font files, which
    // the font list opens, are no files of the readers), but the setup pages
    // of other screens.
    const std::string data = sysroot.path("/opt/qel/user/");
    // A multiset keeps repetitions, so a file read twice differs from the expected single entry.
    std::multiset<std::string> expected;
    for (const char* file : { "../local.leq", "../passcode.leq" })
        expected.insert(data + file);
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        const std::string path = entry.path().string();
        // True for a path like pages/res1024x600/prj.leq, false for pages/res800x480/prj.leq and
        // for files outside these directories.
        const bool otherScreen
            = path.find("/pages/res") != std::string::npos && path.find("/pages/res800x480/") == std::string::npos;
        if (entry.is_regular_file() && !otherScreen && (path.ends_with(".leq") || path.ends_with(".xml")))
            expected.insert(path);
    }
    std::multiset<std::string> opened;
    // 13 is the length of the searched text including its final space, so the path alone remains.
    for (const std::string& line : m_lines.with("Loading file "))
        opened.insert(line.substr(line.find("Loading file ") + 13));
    // Both lists are brought to one form, because the expected one contains ".." parts and the
    // loader may spell the same file differently.
    std::multiset<std::string> normalised;
    for (const std::string& path : opened)
        normalised.insert(fs::weakly_canonical(path).string());
    std::multiset<std::string> wanted;
    for (const std::string& path : expected)
        wanted.insert(fs::weakly_canonical(path).string());
    EXPECT_EQ(normalised, wanted);

    EXPECT_EQ(m_settings.get(&LocalRecord::screenWidth), 800);
    EXPECT_EQ(m_settings.get(&LocalRecord::screenHeight), 480);
    EXPECT_EQ(m_targets.passcodes.getCount(), 1);
    EXPECT_EQ(loader()->setupScreenWidth(), 800);
    EXPECT_EQ(loader()->setupScreenHeight(), 480);
    std::vector<std::string> added;
    // Cuts the call after its third word: "add page Home" followed by further values becomes "add
    // page Home". Without a further value the search finds no space, and the call is kept whole.
    for (const std::string& call : m_targets.factory.calls)
        if (call.rfind("add ", 0) == 0)
            added.push_back(call.substr(0, call.find(' ', call.find(' ', 4) + 1)));
    // A vector this time, so the order counts: the setup project's entries stand before the
    // demo's, in the order of each page list.
    EXPECT_EQ(added,
        (std::vector<std::string> { "add page __setup", "add page __calibrate", "add page __calibrateAdjust",
            "add page __lostCalibrationWarning", "add page __protected", "add page __setupStatus",
            "add page __setupStatusProject", "add page __setupStatusPanel", "add page __time",
            "add page __setupConnectionNetworks", "add page __progress", "add page __setupDiagnostics",
            "add page __setupConnectionLogs", "add page __setupStatistics", "add page __setupSounds",
            "add page __setupUserPages", "add page __setupCache", "add page __siteSurvey", "add page __masterList",
            "add page __setupConnectionNetworksBluetooth", "add page __setupConnectionNetworksBluetoothDeviceSearch",
            "add page __setupSmartCard", "add page __setupStreamingVideo", "add page __setupNfc",
            "add page __setupPasswords", "add page __setupSip", "add page __setupWebControl",
            "add page __setupUserAccess", "add page __setupPower", "add page __setupPowerBattery",
            "add page __protectedSensors", "add page __calibrateTest", "add page __setupConfiguration",
            "add page __protectedSecondaryID", "add popup __keyboard", "add popup __keypad",
            "add popup __keyboardPrivate", "add popup __keypadPrivate", "add popup __warningMessage",
            "add popup __confirmationDialog", "add popup __connectionStatus", "add popup __colorPicker",
            "add popup __colorPickerOpacity", "add popup __userPageSelect", "add popup __wirelessSecuritySimple",
            "add popup __pictureViewMenu", "add popup __siteSurveyMesh", "add popup __statistics_Mesh",
            "add popup __wirelessSecurityEnterprise", "add popup __keyboardVirtual", "add popup __keypadExtend",
            "add popup __keypadTele", "add popup __errorMessage", "add subpage __spPanelCameraEnable",
            "add subpage __spStatusLampHours", "add subpage __spDisplayCalibration",
            "add subpage __spDisplayCalibrationTest", "add page Home", "add page Lights", "add page Lists",
            "add page Grid", "add page Text", "add page Levels", "add page Rooms", "add page Camera",
            "add page Desktop", "add page Annotate", "add page Video", "add page VideoWindow", "add popup Info",
            "add subpage Living", "add subpage Kitchen", "add subpage Bedroom", "add subpage Study",
            "add subpage Garden" }));
    // A font of the project file, so this shows that the start-up load opened the fonts as well as
    // reading their entries.
    std::shared_ptr<GfFont> title = FontList::getInstance()->getFont(32);
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isValid());
}

// Another screen size gets the board of that screen and settings that agree
// with it, or no root at all.
struct ScreenRow {
    const char* name;
    const char* size;
    // When this is null, width and height are null as well and must not be read; the test returns
    // before it reaches them.
    const char* board; // null: refused
    const char* width;
    const char* height;
};

class ExamplesRootScreen : public SysRootTest, public ::testing::WithParamInterface<ScreenRow> { };

TEST_P(ExamplesRootScreen, BoardAndSettingsFollowTheScreen)
{
    const ScreenRow& row = GetParam();
    const std::string problem = installExamples(sysroot, row.size);
    if (!row.board) {
        // A refusal must give its reason and leave nothing half done: the settings file is not
        // there afterwards.
        EXPECT_NE(problem.find("no board has that screen"), std::string::npos) << problem;
        EXPECT_FALSE(sysroot.exists("/opt/qel/local.leq"));
        return;
    }
    ASSERT_TRUE(problem.empty()) << problem;
    // The board's name file ends with a newline, as the comparison takes the content whole.
    EXPECT_EQ(sysroot.read("/proc/qel_board_id/name"), std::string(row.board) + "\n");
    const std::string local = sysroot.read("/opt/qel/local.leq");
    EXPECT_NE(local.find(std::string("<screenWidth>") + row.width + "</screenWidth>"), std::string::npos);
    EXPECT_NE(local.find(std::string("<screenHeight>") + row.height + "</screenHeight>"), std::string::npos);
    // Four bytes for each pixel: 800 x 480 x 4 is 1536000. The strings are converted to a wide
    // unsigned type before multiplying.
    EXPECT_EQ(fs::file_size(sysroot.path("/dev/fb0")), std::stoull(row.width) * std::stoull(row.height) * 4u);
    // Exactly read and write for the owner. The mask leaves special mode bits out of the
    // comparison, while a permission for group or others would fail it.
    EXPECT_EQ(fs::status(sysroot.path("/opt/qel/local.leq")).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(sysroot.path("/opt/qel/passcode.leq")).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write);
}

// The last two rows cover different refusals: a well-formed size that belongs to no board, and a
// text that is no size at all. Both must end in the same message.
INSTANTIATE_TEST_SUITE_P(Sizes, ExamplesRootScreen,
    ::testing::Values(ScreenRow { "Host", "800x480", "ZEV-HOST", "800", "480" },
        ScreenRow { "Ten", "1024x600", "ZT-10", "1024", "600" },
        ScreenRow { "Thirteen", "1280x800", "ZT-13", "1280", "800" },
        ScreenRow { "Five", "480x272", "ZT-05", "480", "272" },
        ScreenRow { "NoBoard", "640x480", nullptr, nullptr, nullptr },
        ScreenRow { "Garbage", "big", nullptr, nullptr, nullptr }),
    [](const ::testing::TestParamInfo<ScreenRow>& info) { return std::string(info.param.name); });

} // namespace
